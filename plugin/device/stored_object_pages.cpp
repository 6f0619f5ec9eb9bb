#include "plugin/device/stored_object_pages.h"

#include <cstddef>
#include <cstring>

#include "common/byte_order.h"
#include "transport/cache/memory_cache.h"
#include "transport/cache/memory_store.h"

TokenStatus RunRepeated(const StepRepeat& repeat, const std::function<TokenStatus()>& step) {
  const TokenStatus status = step();
  if (status == kStatusSuccess || !repeat || repeat(status) != kStatusSuccess) return status;
  return step();
}

StoredObjectHeader DecodeStoredObjectHeader(const uint8_t* bytes) {
  StoredObjectHeader header;
  header.type = LoadLe16(bytes + offsetof(StoredObjectHeader, type));
  header.length = LoadLe16(bytes + offsetof(StoredObjectHeader, length));
  return header;
}

void StageStoredObject(uint16_t type, const uint8_t* data, uint32_t length, uint8_t* staging) {
  StoreLe16(staging + offsetof(StoredObjectHeader, type), type);
  StoreLe16(staging + offsetof(StoredObjectHeader, length), static_cast<uint16_t>(length));
  if (length != 0) std::memcpy(staging + kStoredObjectHeaderSize, data, length);
}

TokenStatus ReadStoredObjectHeader(TokenConnection* connection, uint32_t page,
                                   const StepRepeat& repeat, StoredObjectHeader* header) {
  StagedObject<kPageSize> read;
  const TokenStatus status =
      RunRepeated(repeat, [&] { return ReadCachedPage(connection, page, read.bytes); });
  if (status == kStatusSuccess) *header = DecodeStoredObjectHeader(read.bytes);
  return status;
}

TokenStatus ReadStoredObjectPages(TokenConnection* connection, uint32_t firstPage, uint32_t length,
                                  uint8_t* staging) {
  const uint32_t pages = StoredObjectPages(length);
  for (uint32_t i = 0; i < pages; ++i) {
    const TokenStatus status = ReadCachedPage(connection, firstPage + i, staging + i * kPageSize);
    if (status != kStatusSuccess) return status;
  }
  return kStatusSuccess;
}

TokenStatus WriteStoredObjectPages(TokenConnection* connection, uint32_t firstPage,
                                   uint32_t length, const uint8_t* staging) {
  const uint32_t pages = StoredObjectPages(length);
  for (uint32_t i = 0; i < pages; ++i) {
    const TokenStatus status = WritePage(connection, firstPage + i, staging + i * kPageSize);
    if (status != kStatusSuccess) return status;
  }
  return kStatusSuccess;
}

TokenStatus EraseSectors(TokenConnection* connection, uint32_t first, uint32_t count,
                         const StepRepeat& repeat) {
  for (uint32_t sector = first; sector < first + count; ++sector) {
    const TokenStatus status =
        RunRepeated(repeat, [&] { return EraseSector(connection, sector); });
    if (status != kStatusSuccess) return status;
  }
  return kStatusSuccess;
}
