// What a token reports about itself: data bytes 0 to 15 of the reply to
// GetInfo (a wire format, little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"

struct DeviceInfoRecord {
  uint32_t serial;    // the host names a token by it
  uint8_t infoByte;   // handed to the host, not interpreted
  uint8_t version;    // firmware version (transport/protocol/version_gates.h)
  uint8_t spareByte;  // not read
  uint8_t stateByte;  // bit 7: busy; the whole byte is handed to the host
  // Bits 1 and 2 password flags, bit 27 the DSTU suite, bits 28-31 the number
  // of failed password tries. kNoDeviceFlags means none.
  uint32_t flags;
  uint32_t infoWord;  // handed to the host, not interpreted
};

static_assert(offsetof(DeviceInfoRecord, serial) == 0);
static_assert(offsetof(DeviceInfoRecord, infoByte) == 4);
static_assert(offsetof(DeviceInfoRecord, version) == 5);
static_assert(offsetof(DeviceInfoRecord, spareByte) == 6);
static_assert(offsetof(DeviceInfoRecord, stateByte) == 7);
static_assert(offsetof(DeviceInfoRecord, flags) == 8);
static_assert(offsetof(DeviceInfoRecord, infoWord) == 12);
static_assert(sizeof(DeviceInfoRecord) == 16);

constexpr uint8_t kStateBusyBit = 0x80;
constexpr uint32_t kNoDeviceFlags = 0xFFFFFFFF;
constexpr uint32_t kFailedTriesShift = 28;

// Reads the record from the first 16 data bytes of a GetInfo reply.
inline DeviceInfoRecord ParseDeviceInfo(const uint8_t* data) {
  DeviceInfoRecord info;
  info.serial = LoadLe32(data);
  info.infoByte = data[4];
  info.version = data[5];
  info.spareByte = data[6];
  info.stateByte = data[7];
  info.flags = LoadLe32(data + 8);
  info.infoWord = LoadLe32(data + 12);
  return info;
}

// The flags as a connection keeps them: "none" is stored as 0.
constexpr uint32_t ConnectionFlags(uint32_t reported) {
  return reported == kNoDeviceFlags ? 0 : reported;
}
