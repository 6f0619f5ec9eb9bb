// The page steps of the stored objects: an object's header, its pages read
// into a staging buffer and written from one, and the sectors of an area
// erased before a write. Staging buffers are wiped when they go.
#pragma once

#include <cstdint>
#include <functional>

#include "common/secure_wipe.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/token_status.h"

// Asked after a failed step that may be repeated: kStatusSuccess when it is
// to run once more.
using StepRepeat = std::function<TokenStatus(TokenStatus failed)>;

// Runs the step; when it fails and repeat (if any) answers kStatusSuccess,
// runs it once more and answers that.
TokenStatus RunRepeated(const StepRepeat& repeat, const std::function<TokenStatus()>& step);

// A stored object's header and data: the header at the start, the data right
// behind it, every byte after the data zero. Wiped when it goes.
template <uint32_t kSize>
struct StagedObject {
  static_assert(kSize % kPageSize == 0);
  uint8_t bytes[kSize] = {};
  StagedObject() = default;
  StagedObject(const StagedObject&) = delete;
  StagedObject& operator=(const StagedObject&) = delete;
  ~StagedObject() { SecureWipe(bytes, kSize); }
};

StoredObjectHeader DecodeStoredObjectHeader(const uint8_t* bytes);

// Header (type, length) and length data bytes into staging (at least
// kStoredObjectHeaderSize + length bytes, zero behind them).
void StageStoredObject(uint16_t type, const uint8_t* data, uint32_t length, uint8_t* staging);

// The header page of an object at that page, repeated after a failure as
// repeat decides (none: not repeated). The page read is wiped.
TokenStatus ReadStoredObjectHeader(TokenConnection* connection, uint32_t page,
                                   const StepRepeat& repeat, StoredObjectHeader* header);

// The pages of an object of that length from its first page into staging
// (StoredObjectPages(length) pages), not repeated.
TokenStatus ReadStoredObjectPages(TokenConnection* connection, uint32_t firstPage, uint32_t length,
                                  uint8_t* staging);

// The staged pages of an object of that length to its first page on,
// not repeated: a failure leaves the pages written so far.
TokenStatus WriteStoredObjectPages(TokenConnection* connection, uint32_t firstPage,
                                   uint32_t length, const uint8_t* staging);

// Sectors first .. first + count - 1, each repeated after a failure as
// repeat decides.
TokenStatus EraseSectors(TokenConnection* connection, uint32_t first, uint32_t count,
                         const StepRepeat& repeat);
