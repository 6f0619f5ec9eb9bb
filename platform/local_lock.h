// Process-local recursive lock (a critical section).
#pragma once

#include <cstdint>

// Holds the system's lock record in place; the record is never copied or moved.
struct LocalLock {
  alignas(8) uint8_t storage[64];
};

// Makes the lock ready. Answers false when the system cannot make it.
bool InitLocalLock(LocalLock* lock);
// Recursive for the owning thread: every enter is matched by one leave.
void EnterLocalLock(LocalLock* lock);
void LeaveLocalLock(LocalLock* lock);
// Frees the system's record; the lock must not be held.
void DestroyLocalLock(LocalLock* lock);

// Holds lock for the lifetime of the holder.
class LocalLockHolder {
 public:
  explicit LocalLockHolder(LocalLock* lock) : lock_(lock) { EnterLocalLock(lock_); }
  ~LocalLockHolder() { LeaveLocalLock(lock_); }
  LocalLockHolder(const LocalLockHolder&) = delete;
  LocalLockHolder& operator=(const LocalLockHolder&) = delete;

 private:
  LocalLock* lock_;
};
