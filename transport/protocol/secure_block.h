// The command and reply unit of the token: one block per exchange.
//
// The suite of a token (bit 27 of its device flags) sets the block's size:
// 64 bytes with a 56-byte data field and a 4-byte MAC in the GOST suite,
// 76 bytes with a 64-byte data field and an 8-byte MAC in the DSTU suite.
// A connection whose flags are not known yet (0) works in the GOST size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transport/protocol/token_command.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kDstuSuiteFlag = 0x08000000;

constexpr bool IsDstuSuite(uint32_t flags) { return (flags & kDstuSuiteFlag) != 0; }

enum ProtectionLevel : uint8_t {
  kLevelNone = 0,
  kLevelMac = 1,
  kLevelMacAndEncryption = 2,  // the data field is enciphered too
};

// Byte 0 of a block; it is not transmitted (but the GOST-suite MAC covers it).
constexpr uint8_t kDirectionRequest = 1;
constexpr uint8_t kDirectionReply = 2;

struct GostBlock {
  uint8_t direction;
  uint8_t command;  // a TokenCommand
  uint8_t level;    // a ProtectionLevel
  union {
    uint8_t parameter;  // in a request
    uint8_t status;     // in a reply: the token's status code
  };
  uint8_t data[56];
  uint8_t mac[4];  // GOST 28147-89 MAC-32
};

struct DstuBlock {
  uint8_t direction;
  uint8_t command;
  uint8_t level;
  union {
    uint8_t parameter;
    uint8_t status;
  };
  uint8_t data[64];
  uint8_t mac[8];  // Kalyna MAC-64
};

constexpr size_t kGostBlockSize = 64;
constexpr size_t kDstuBlockSize = 76;
constexpr size_t kBlockHeaderSize = 4;

static_assert(offsetof(GostBlock, direction) == 0);
static_assert(offsetof(GostBlock, command) == 1);
static_assert(offsetof(GostBlock, level) == 2);
static_assert(offsetof(GostBlock, parameter) == 3);
static_assert(offsetof(GostBlock, status) == 3);
static_assert(offsetof(GostBlock, data) == kBlockHeaderSize);
static_assert(offsetof(GostBlock, mac) == 60);
static_assert(sizeof(GostBlock) == kGostBlockSize);

static_assert(offsetof(DstuBlock, direction) == 0);
static_assert(offsetof(DstuBlock, command) == 1);
static_assert(offsetof(DstuBlock, level) == 2);
static_assert(offsetof(DstuBlock, parameter) == 3);
static_assert(offsetof(DstuBlock, status) == 3);
static_assert(offsetof(DstuBlock, data) == kBlockHeaderSize);
static_assert(offsetof(DstuBlock, mac) == 68);
static_assert(sizeof(DstuBlock) == kDstuBlockSize);

// A block of either suite. The four header bytes sit at the same offsets in
// both; `bytes` is the block as it is protected and transmitted.
union SecureBlock {
  GostBlock gost;
  DstuBlock dstu;
  uint8_t bytes[kDstuBlockSize];
};
static_assert(sizeof(SecureBlock) == kDstuBlockSize);

// The sizes of a suite's block, the one place the wire's sizes are chosen
// from the flags (the rest of a suite is transport/channel/token_suite.h).
struct BlockLayout {
  size_t blockSize;
  size_t dataSize;  // data bytes per block, for commands that move their data in chunks
  size_t macSize;   // the MAC field closes the block
};

inline constexpr BlockLayout kGostBlockLayout{kGostBlockSize, sizeof(GostBlock::data),
                                              sizeof(GostBlock::mac)};
inline constexpr BlockLayout kDstuBlockLayout{kDstuBlockSize, sizeof(DstuBlock::data),
                                              sizeof(DstuBlock::mac)};
static_assert(kGostBlockLayout.blockSize == kBlockHeaderSize + 56 + 4);
static_assert(kDstuBlockLayout.blockSize == kBlockHeaderSize + 64 + 8);

constexpr const BlockLayout& BlockLayoutOf(uint32_t flags) {
  return IsDstuSuite(flags) ? kDstuBlockLayout : kGostBlockLayout;
}

constexpr size_t SecureBlockSize(uint32_t flags) { return BlockLayoutOf(flags).blockSize; }
constexpr size_t SecureBlockMacSize(uint32_t flags) { return BlockLayoutOf(flags).macSize; }
constexpr size_t SecureBlockDataSize(uint32_t flags) { return BlockLayoutOf(flags).dataSize; }

inline uint8_t* BlockData(SecureBlock* block) { return block->bytes + kBlockHeaderSize; }
inline const uint8_t* BlockData(const SecureBlock* block) { return block->bytes + kBlockHeaderSize; }

inline uint8_t* BlockMac(SecureBlock* block, uint32_t flags) {
  const BlockLayout& layout = BlockLayoutOf(flags);
  return block->bytes + layout.blockSize - layout.macSize;
}

// The token's status byte of a reply, in the status numbering.
inline TokenStatus BlockStatus(const SecureBlock* block) {
  return static_cast<TokenStatus>(block->bytes[3]);
}

// Zeroes the whole block and fills the request header; the sender then fills
// the data (unused bytes stay zero) and protects the block.
inline void StartRequest(SecureBlock* block, TokenCommand command, uint8_t level,
                         uint8_t parameter) {
  std::memset(block->bytes, 0, sizeof(block->bytes));
  block->bytes[0] = kDirectionRequest;
  block->bytes[1] = static_cast<uint8_t>(command);
  block->bytes[2] = level;
  block->bytes[3] = parameter;
}
