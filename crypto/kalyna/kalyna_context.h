// The Kalyna context record. Its layout is binding: the record is also the
// image that parameter code 11 exports and imports byte for byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "crypto/kalyna/kalyna.h"

static_assert(std::endian::native == std::endian::little,
              "the context image holds its integers little-endian");

// Bits of KalynaContext::stateBits.
enum : uint32_t {
  kKalynaTables = 0x01,
  kKalynaBlockSize = 0x02,
  kKalynaKeySize = 0x04,
  kKalynaKey = 0x08,
  kKalynaIv = 0x10,
  kKalynaMacLength = 0x20,
  kKalynaMacPresent = 0x40,
  kKalynaExpectedMac = 0x80,
};

constexpr uint32_t kKalynaMaxBlockWords = 8;
constexpr uint32_t kKalynaMaxRoundKeys = 19;

struct KalynaContext {
  uint32_t stateBits;
  uint32_t blockWords;        // 2, 4 or 8
  uint32_t keyWords;          // blockWords or twice that
  uint32_t encRoundKeyCount;  // 11, 15 or 19
  uint32_t decRoundKeyCount;
  uint32_t counterBits;       // 0, or the block size in bits after the counter start
  uint32_t macBits;
  uint32_t macStarted;        // 1 once a MAC was attempted on a keyed context
  uint8_t keyBuffer[96];
  uint64_t encRoundKeys[kKalynaMaxRoundKeys * kKalynaMaxBlockWords];
  uint64_t decRoundKeys[kKalynaMaxRoundKeys * kKalynaMaxBlockWords];
  uint8_t iv[64];             // after the counter start, the counter block
  uint8_t reserved1[64];
  uint8_t macValue[64];
  uint8_t expectedMac[64];
  // The four function slots hold the number of the selected variant (1..5,
  // 0 for none); pointers would not fit the image in a 64-bit build.
  uint32_t expandKey;
  uint32_t deriveDecryptKeys;
  uint32_t encryptBlock;
  uint32_t decryptBlock;
  uint8_t sBoxes[4][256];
  uint8_t invSBoxes[4][256];
  uint64_t encTables[8][256];
  uint64_t decTables[8][256];
  uint8_t reserved2[48];
};

constexpr uint32_t kKalynaImageSize = 37696;

static_assert(offsetof(KalynaContext, stateBits) == 0);
static_assert(offsetof(KalynaContext, blockWords) == 4);
static_assert(offsetof(KalynaContext, keyWords) == 8);
static_assert(offsetof(KalynaContext, encRoundKeyCount) == 12);
static_assert(offsetof(KalynaContext, decRoundKeyCount) == 16);
static_assert(offsetof(KalynaContext, counterBits) == 20);
static_assert(offsetof(KalynaContext, macBits) == 24);
static_assert(offsetof(KalynaContext, macStarted) == 28);
static_assert(offsetof(KalynaContext, keyBuffer) == 32);
static_assert(offsetof(KalynaContext, encRoundKeys) == 128);
static_assert(offsetof(KalynaContext, decRoundKeys) == 1344);
static_assert(offsetof(KalynaContext, iv) == 2560);
static_assert(offsetof(KalynaContext, reserved1) == 2624);
static_assert(offsetof(KalynaContext, macValue) == 2688);
static_assert(offsetof(KalynaContext, expectedMac) == 2752);
static_assert(offsetof(KalynaContext, expandKey) == 2816);
static_assert(offsetof(KalynaContext, deriveDecryptKeys) == 2820);
static_assert(offsetof(KalynaContext, encryptBlock) == 2824);
static_assert(offsetof(KalynaContext, decryptBlock) == 2828);
static_assert(offsetof(KalynaContext, sBoxes) == 2832);
static_assert(offsetof(KalynaContext, invSBoxes) == 3856);
static_assert(offsetof(KalynaContext, encTables) == 4880);
static_assert(offsetof(KalynaContext, decTables) == 21264);
static_assert(offsetof(KalynaContext, reserved2) == 37648);
static_assert(sizeof(KalynaContext) == kKalynaImageSize);

struct KalynaVariant;

// Shared by the operations on a context.

// The encryption variant of a context that has its tables, block size and
// key; none otherwise.
const KalynaVariant* KalynaKeyedVariant(const KalynaContext* context);

// Enciphers one block of blockWords * 8 bytes in place with the context's key.
void KalynaEncryptBytes(const KalynaContext* context, const KalynaVariant* variant, uint8_t* block);
