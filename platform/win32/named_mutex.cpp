#include "platform/named_mutex.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "platform/object_name.h"
#include "platform/thread_tag.h"
#include "platform/win32/object_security.h"

struct NamedMutex {
  HANDLE handle;
  std::string name;  // as opened: names are what tells two objects apart
  // The thread that holds the mutex through this handle and how often;
  // changed only by the holder.
  std::atomic<uint64_t> owner{0};
  uint32_t depth = 0;
};

namespace {

constexpr DWORD kMutexRights = SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL;

void NoteTaken(NamedMutex* mutex) {
  const uint64_t self = ThisThreadTag();
  if (mutex->owner.load(std::memory_order_relaxed) == self) {
    ++mutex->depth;
  } else {
    mutex->owner.store(self, std::memory_order_relaxed);
    mutex->depth = 1;
  }
}

}  // namespace

NamedMutex* OpenNamedMutex(const char* name) {
  if (name == nullptr || *name == '\0' || ObjectNameRefusedForTesting(name)) return nullptr;
  ObjectSecurity security;
  if (!InitObjectSecurity(&security, kMutexRights)) return nullptr;
  // Asks for the rights it uses only, so an existing mutex opens as well.
  HANDLE handle = CreateMutexExA(&security.attributes, name, 0, kMutexRights);
  if (handle == nullptr) return nullptr;
  NamedMutex* mutex = new (std::nothrow) NamedMutex;
  if (mutex == nullptr) {
    CloseHandle(handle);
    return nullptr;
  }
  mutex->handle = handle;
  try {
    mutex->name = name;
  } catch (...) {  // out of memory
    CloseHandle(handle);
    delete mutex;
    return nullptr;
  }
  return mutex;
}

MutexWaitResult WaitNamedMutex(NamedMutex* mutex, uint32_t timeoutMs) {
  if (mutex == nullptr) return kMutexFailed;
  // INFINITE is the one value that would not time out at all.
  const DWORD wait = timeoutMs == INFINITE ? INFINITE - 1 : timeoutMs;
  switch (WaitForSingleObject(mutex->handle, wait)) {
    case WAIT_OBJECT_0:
      NoteTaken(mutex);
      return kMutexAcquired;
    case WAIT_ABANDONED:
      NoteTaken(mutex);
      return kMutexAbandoned;
    case WAIT_TIMEOUT:
      return kMutexTimedOut;
    default:
      return kMutexFailed;
  }
}

void ReleaseNamedMutex(NamedMutex* mutex) {
  if (mutex == nullptr || mutex->owner.load(std::memory_order_relaxed) != ThisThreadTag()) {
    return;
  }
  if (--mutex->depth == 0) mutex->owner.store(0, std::memory_order_relaxed);
  ReleaseMutex(mutex->handle);
}

bool SameNamedMutex(const NamedMutex* first, const NamedMutex* second) {
  return first != nullptr && second != nullptr && first->name == second->name;
}

void CloseNamedMutex(NamedMutex* mutex) {
  if (mutex == nullptr) return;
  while (mutex->depth > 0 && mutex->owner.load(std::memory_order_relaxed) == ThisThreadTag()) {
    ReleaseNamedMutex(mutex);
  }
  CloseHandle(mutex->handle);
  delete mutex;
}
