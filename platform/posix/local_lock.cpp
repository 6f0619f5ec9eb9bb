#include "platform/local_lock.h"

#include <pthread.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(LocalLock::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(LocalLock));

namespace {

pthread_mutex_t* Native(LocalLock* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->storage); }

}  // namespace

bool InitLocalLock(LocalLock* lock) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  const bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                  pthread_mutex_init(Native(lock), &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return ok;
}

void EnterLocalLock(LocalLock* lock) { pthread_mutex_lock(Native(lock)); }

void LeaveLocalLock(LocalLock* lock) { pthread_mutex_unlock(Native(lock)); }

void DestroyLocalLock(LocalLock* lock) { pthread_mutex_destroy(Native(lock)); }
