// The token's wire formats, as the token reads and writes them: the command
// block in its two sizes, the APDU that carries it, the device-information
// record, command codes and status codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace token_emulator {

// A command or reply block. Byte 0 (the direction) never travels: the APDU
// carries bytes 1 to the end, and the reply comes back the same way.
inline constexpr size_t kCommandOffset = 1;
inline constexpr size_t kLevelOffset = 2;
inline constexpr size_t kParameterOffset = 3;  // the status byte in a reply
inline constexpr size_t kDataOffset = 4;

// The direction byte: what the GOST-size MAC covers in its place.
inline constexpr uint8_t kDirectionRequest = 1;
inline constexpr uint8_t kDirectionReply = 2;

struct BlockLayout {
  size_t size;       // whole block, direction byte included
  size_t dataSize;
  size_t macOffset;
  size_t macSize;
};

inline constexpr BlockLayout kGostBlock{64, 56, 60, 4};
inline constexpr BlockLayout kDstuBlock{76, 64, 68, 8};
inline constexpr size_t kMaxBlockSize = 76;

static_assert(kGostBlock.macOffset == kDataOffset + kGostBlock.dataSize);
static_assert(kGostBlock.macOffset + kGostBlock.macSize == kGostBlock.size);
static_assert(kDstuBlock.macOffset == kDataOffset + kDstuBlock.dataSize);
static_assert(kDstuBlock.macOffset + kDstuBlock.macSize == kDstuBlock.size);
static_assert(kDstuBlock.size == kMaxBlockSize);

// The command APDU: FF 14 00 00, Lc = block size - 1, block bytes 1 to the
// end, Le = block size + 2.
inline constexpr uint8_t kApduClass = 0xFF;
inline constexpr uint8_t kApduInstruction = 0x14;
inline constexpr size_t kApduHeaderSize = 5;

inline constexpr size_t ApduLength(const BlockLayout& layout) {
  return kApduHeaderSize + (layout.size - 1) + 1;
}
inline constexpr uint8_t ApduLc(const BlockLayout& layout) {
  return static_cast<uint8_t>(layout.size - 1);
}
inline constexpr uint8_t ApduLe(const BlockLayout& layout) {
  return static_cast<uint8_t>(layout.size + 2);
}
static_assert(ApduLength(kGostBlock) == 69 && ApduLc(kGostBlock) == 0x3F && ApduLe(kGostBlock) == 0x42);
static_assert(ApduLength(kDstuBlock) == 81 && ApduLc(kDstuBlock) == 0x4B && ApduLe(kDstuBlock) == 0x4E);

// Status words of the response APDU.
inline constexpr uint16_t kSwSuccess = 0x9000;
inline constexpr uint16_t kSwWrongLength = 0x6700;
inline constexpr uint16_t kSwWrongP1P2 = 0x6B00;
inline constexpr uint16_t kSwInstructionNotSupported = 0x6D00;
inline constexpr uint16_t kSwClassNotSupported = 0x6E00;

// Protection levels of a block.
inline constexpr uint8_t kLevelNone = 0;
inline constexpr uint8_t kLevelMac = 1;
inline constexpr uint8_t kLevelSealed = 2;

// Command codes the token knows.
inline constexpr uint8_t kCmdReadJournal = 0x04;
inline constexpr uint8_t kCmdGetState = 0x05;
inline constexpr uint8_t kCmdGetInfo = 0x0D;

// Status codes of a reply (the numbering the host shares).
inline constexpr uint8_t kStatusOk = 0;
inline constexpr uint8_t kStatusInvalidParameter = 8;
inline constexpr uint8_t kStatusInvalidRequest = 20;
inline constexpr uint8_t kStatusNotAuthenticated = 21;
inline constexpr uint8_t kStatusBusy = 24;
inline constexpr uint8_t kStatusKeyAbsent = 26;
inline constexpr uint8_t kStatusAddressOutsideArea = 28;
inline constexpr uint8_t kStatusPageNotErased = 30;
// The token's own code for a parameter block it cannot take: not one of
// its curves, or a curve too large for the key (token_keypairs.h).
inline constexpr uint8_t kStatusCurveNotSupported = 34;
inline constexpr uint8_t kStatusNoMoreJournalRecords = 37;
inline constexpr uint8_t kStatusCorruptedRequest = 40;
inline constexpr uint8_t kStatusNotSupported = 99;

// The device-information record: data bytes 0..15 of a GetInfo reply.
struct DeviceInfo {
  uint32_t serial;
  uint8_t infoByte;
  uint8_t version;
  uint8_t spareByte;
  uint8_t stateByte;
  uint32_t flags;
  uint32_t infoWord;
};
static_assert(offsetof(DeviceInfo, serial) == 0);
static_assert(offsetof(DeviceInfo, infoByte) == 4);
static_assert(offsetof(DeviceInfo, version) == 5);
static_assert(offsetof(DeviceInfo, spareByte) == 6);
static_assert(offsetof(DeviceInfo, stateByte) == 7);
static_assert(offsetof(DeviceInfo, flags) == 8);
static_assert(offsetof(DeviceInfo, infoWord) == 12);
static_assert(sizeof(DeviceInfo) == 16);

// Writes the record little-endian at out[0..15].
void EncodeDeviceInfo(const DeviceInfo& info, uint8_t* out);

}  // namespace token_emulator
