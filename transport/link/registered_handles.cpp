#include "transport/link/registered_handles.h"

#include <cstring>

#include "platform/local_lock.h"
#include "transport/shared/shared_blocks.h"
#include "transport/protocol/token_status.h"

namespace {

bool InUse(const RegisteredHandle& entry) { return entry.context != 0 || entry.card != 0; }

}  // namespace

TokenStatus RegisterHandle(const uint8_t pair[8], uint32_t* number) {
  if (!EnsureHandleTable()) return kStatusInternalFailure;
  RegisteredHandle handle;
  std::memcpy(&handle.context, pair, sizeof(handle.context));
  std::memcpy(&handle.card, pair + 4, sizeof(handle.card));
  RegisteredHandleTable& table = ProcessHandleTable();
  LocalLockHolder hold(&table.lock);
  for (uint32_t i = 0; i < kRegisteredHandleCount; ++i) {
    if (InUse(table.entries[i])) continue;
    table.entries[i] = handle;
    *number = kHandleNumberBase | i;
    return kStatusSuccess;
  }
  return kStatusOutOfMemory;
}

TokenStatus UnregisterHandle(uint32_t number) {
  if (!IsHandleNumber(number)) return kStatusInvalidParameter;
  const uint32_t index = number & ~kHandleNumberBase;
  if (index >= kRegisteredHandleCount) return kStatusInvalidParameter;
  if (!EnsureHandleTable()) return kStatusInternalFailure;
  RegisteredHandleTable& table = ProcessHandleTable();
  LocalLockHolder hold(&table.lock);
  RegisteredHandle& entry = table.entries[index];
  if (!InUse(entry)) return kStatusNotFound;
  entry = {};
  return kStatusSuccess;
}

TokenStatus EnumRegisteredHandle(uint32_t index, uint32_t* number) {
  if (!EnsureHandleTable()) return kStatusInternalFailure;
  RegisteredHandleTable& table = ProcessHandleTable();
  LocalLockHolder hold(&table.lock);
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kRegisteredHandleCount; ++i) {
    if (!InUse(table.entries[i])) continue;
    if (seen++ == index) {
      *number = kHandleNumberBase | i;
      return kStatusSuccess;
    }
  }
  return kStatusNotFound;
}
