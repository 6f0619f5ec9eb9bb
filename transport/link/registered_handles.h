// The host's card handles in the process's registered-handle table
// (transport/shared/registered_handle_table.h), as the device object's
// enumeration registers, unregisters and lists them.
#pragma once

#include <cstdint>

#include "transport/shared/registered_handle_table.h"
#include "transport/protocol/token_status.h"

// A device number with all these bits set is a handle number; the bits
// cleared give its entry index.
constexpr uint32_t kHandleNumberBase = 0xF4100;

constexpr bool IsHandleNumber(uint32_t number) {
  return (number & kHandleNumberBase) == kHandleNumberBase;
}

// Puts the host's pair (8 bytes: context, then card, each u32 in the host's
// byte order) into the first free entry; number = kHandleNumberBase | index.
// kStatusSuccess; kStatusOutOfMemory table full; kStatusInternalFailure
// table not available.
TokenStatus RegisterHandle(const uint8_t pair[8], uint32_t* number);

// Frees the entry of a handle number. kStatusSuccess; kStatusNotFound entry
// not used; kStatusInvalidParameter not a handle number, or index 128 or
// above; kStatusInternalFailure table not available.
TokenStatus UnregisterHandle(uint32_t number);

// The handle number of the index-th used entry, counting from 0 in entry
// order. kStatusSuccess; kStatusNotFound no such entry;
// kStatusInternalFailure table not available.
TokenStatus EnumRegisteredHandle(uint32_t index, uint32_t* number);
