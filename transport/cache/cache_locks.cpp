#include "transport/cache/cache_locks.h"

#include "transport/link/device_lock.h"
#include "transport/shared/shared_blocks.h"

CacheLocks::~CacheLocks() {
  ReleaseGlobal();
  if (reader_) UnlockDevice(connection_);
}

TokenStatus CacheLocks::TakeReader() {
  if (!reader_) {
    if (LockDevice(connection_) != kStatusSuccess) return kStatusBusy;
    reader_ = true;
  }
  return kStatusSuccess;
}

TokenStatus CacheLocks::TakeBoth() {
  if (connection_ == nullptr || connection_->serial == 0) return kStatusInternalFailure;
  const TokenStatus status = TakeReader();
  if (status != kStatusSuccess) return status;
  return TakeGlobal();
}

TokenStatus CacheLocks::TakeGlobal() {
  if (connection_ == nullptr || connection_->serial == 0) return kStatusInternalFailure;
  if (global_) return kStatusSuccess;
  if (!EnsureSharedMemory()) return kStatusInternalFailure;
  if (LockSharedBlocks() != kStatusSuccess) return kStatusBusy;
  global_ = true;
  // Another thread of the process may have released the blocks meanwhile.
  return SharedBlocksMapped() ? kStatusSuccess : kStatusInternalFailure;
}

void CacheLocks::ReleaseGlobal() {
  if (global_) UnlockSharedBlocks();
  global_ = false;
}
