// kernel32 has a function named LocalLock, which hides the type's name here:
// the type is written "struct LocalLock" throughout.
#include "platform/local_lock.h"

#include <windows.h>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(LocalLock::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(struct LocalLock));

namespace {

CRITICAL_SECTION* Native(struct LocalLock* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

}  // namespace

bool InitLocalLock(struct LocalLock* lock) {
  InitializeCriticalSection(Native(lock));
  return true;
}

void EnterLocalLock(struct LocalLock* lock) { EnterCriticalSection(Native(lock)); }

void LeaveLocalLock(struct LocalLock* lock) { LeaveCriticalSection(Native(lock)); }

void DestroyLocalLock(struct LocalLock* lock) { DeleteCriticalSection(Native(lock)); }
