// Packing the container attributes into the compact form's marker and
// unpacking them again. A record: u16 type, u16 length n, n bytes (LE).
#include <cstring>

#include "common/byte_order.h"
#include "containers/conversion/conversion_context.h"

namespace {

// A u16 type and a u16 length, so a value of 10 bytes takes 14 bytes in the marker.
constexpr uint32_t kRecordHeader = 4;
// The largest length that the record's u16 field can hold; PackAttributes refuses a longer value
// rather than cut it.
constexpr uint32_t kMaxRecordValue = 0xFFFF;

struct PackedType {
  uint32_t type;
  const char* oid;
};
constexpr PackedType kPacked[] = {
    {kStoreAttribute1, kContainerAttributeOid1},
    {kStoreAttribute2, kContainerAttributeOid2},
};

// Gives nullptr for a type outside the table, which makes UnpackAttributes refuse the marker.
const char* OidOfType(uint32_t type) {
  for (const PackedType& packed : kPacked) {
    if (packed.type == type) return packed.oid;
  }
  return nullptr;
}

}  // namespace

// Two passes: the first reads both values and adds up the exact size, the second fills a buffer
// allocated to it. With no bytes to pack it returns true and leaves packed as it came.
bool VTokNerit1CPKI::PackAttributes(Conversion& c, DravonObject* store, DravonBuffer* packed) {
  DravonBuffer values[2] = {DravonBuffer(c.library), DravonBuffer(c.library)};
  uint32_t total = 0;
  for (size_t i = 0; i < 2; ++i) {
    // A failed read counts as an absent attribute; the reset drops anything the call left behind,
    // so both passes skip it.
    if (DravonGetAttribute(store, kPacked[i].type, values[i].Out()) != kDravonOk) values[i].Reset();
    const uint32_t size = values[i].size();
    if (size > kMaxRecordValue) return false;
    if (size != 0) total += kRecordHeader + size;
  }
  if (total == 0) return true;
  if (DravonAllocateBuffer(c.library, packed->Out(), total) != kDravonOk || packed->data() == nullptr) return false;
  uint8_t* at = const_cast<uint8_t*>(packed->data());
  for (size_t i = 0; i < 2; ++i) {
    const uint32_t size = values[i].size();
    if (size == 0) continue;
    StoreLe16(at, static_cast<uint16_t>(kPacked[i].type));
    StoreLe16(at + 2, static_cast<uint16_t>(size));
    std::memcpy(at + kRecordHeader, values[i].data(), size);
    at += kRecordHeader + size;
  }
  return true;
}

// Adds each record to the list as it is read, so a failure midway leaves the earlier ones there.
// An empty marker succeeds and adds nothing.
bool VTokNerit1CPKI::UnpackAttributes(Conversion& c, DravonObject* store, DravonObject* list, uint32_t option) {
  DravonBuffer packed(c.library);
  if (DravonGetAttribute(store, kStoreMarker, packed.Out()) != kDravonOk) return false;
  const uint8_t* at = packed.data();
  uint32_t left = packed.size();
  while (left != 0) {
    if (left < kRecordHeader) return false;
    const uint32_t type = LoadLe16(at);
    const uint32_t size = LoadLe16(at + 2);
    const char* oid = OidOfType(type);
    // The header check above keeps this subtraction from wrapping: with 14 bytes left, a size of
    // 10 passes and 11 fails.
    if (oid == nullptr || size > left - kRecordHeader) return false;
    const DravonBlob value = {size, const_cast<uint8_t*>(at + kRecordHeader)};
    if (!AddContainerAttribute(c, list, option, oid, value)) return false;
    at += kRecordHeader + size;
    left -= kRecordHeader + size;
  }
  return true;
}
