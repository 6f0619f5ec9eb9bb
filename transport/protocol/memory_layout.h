// The token's memory: a public and a private area of 32-byte pages, erased
// in sectors of 32 pages (1,024 bytes), and the header of an object stored
// in them (a wire format, little-endian).
//
// Page indexes count through both areas: the public area's pages first
// (PublicAreaPages), then the 96 private pages; sectors likewise. On the wire
// version-1 tokens shift them (transport/protocol/version_gates.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/protocol/version_gates.h"

constexpr uint32_t kPageSize = 32;
constexpr uint32_t kPagesPerSector = 32;
constexpr uint32_t kSectorSize = kPageSize * kPagesPerSector;
constexpr uint32_t kPrivateAreaPages = 96;
constexpr uint32_t kPrivateAreaSectors = kPrivateAreaPages / kPagesPerSector;
constexpr uint32_t kPrivateAreaBytes = kPrivateAreaPages * kPageSize;
static_assert(kSectorSize == 1024 && kPrivateAreaSectors == 3 && kPrivateAreaBytes == 3072);

// Erased memory reads as this byte.
constexpr uint8_t kErasedByte = 0xFF;

// The parameter byte carries the index as sent: larger ones cannot travel.
constexpr uint32_t kLargestSentIndex = 255;

enum MemoryArea : uint32_t {
  kPublicArea = 0,
  kPrivateArea = 1,
};

// 32 pages below version 8, else 128.
constexpr uint32_t PublicAreaPages(uint8_t version) { return PublicAreaSize(version) / kPageSize; }
constexpr uint32_t PublicAreaSectors(uint8_t version) {
  return PublicAreaPages(version) / kPagesPerSector;
}
// Page indexes of both areas run below this: 128 or 224.
constexpr uint32_t MemoryPageCount(uint8_t version) {
  return PublicAreaPages(version) + kPrivateAreaPages;
}

// The first 4 bytes of a stored object; its data follows without padding.
struct StoredObjectHeader {
  uint16_t type;    // kFurtherObjectType, or a key container's type (0 to 15)
  uint16_t length;  // data bytes after the header
};
static_assert(offsetof(StoredObjectHeader, type) == 0);
static_assert(offsetof(StoredObjectHeader, length) == 2);
static_assert(sizeof(StoredObjectHeader) == 4);

constexpr uint32_t kStoredObjectHeaderSize = sizeof(StoredObjectHeader);

// The further object stands at page 1 of the public area (page 0 is not
// used); the key container at the first private page.
constexpr uint16_t kFurtherObjectType = 17;
constexpr uint16_t kLastContainerType = 15;
constexpr uint32_t kFurtherObjectFirstPage = 1;
constexpr uint32_t kContainerMaxLength = kPrivateAreaBytes - kStoredObjectHeaderSize;
static_assert(kContainerMaxLength == 3068);

constexpr uint32_t FurtherObjectMaxLength(uint8_t version) {
  return PublicAreaSize(version) - kFurtherObjectFirstPage * kPageSize - kStoredObjectHeaderSize;
}
constexpr uint32_t ContainerFirstPage(uint8_t version) { return PublicAreaPages(version); }

// Pages that an object of that many data bytes occupies, header included;
// the tail of its last page is zero.
constexpr uint32_t StoredObjectPages(uint32_t length) {
  return (length + kStoredObjectHeaderSize + kPageSize - 1) / kPageSize;
}

// A header whose type has the low byte 0xFF is erased memory: no object.
constexpr bool IsErasedHeader(const StoredObjectHeader& header) {
  return (header.type & 0xFF) == kErasedByte;
}
