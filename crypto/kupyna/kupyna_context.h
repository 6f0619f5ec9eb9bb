// The record of one Kupyna hash. Its layout is fixed: the fields, their order
// and their offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/kupyna/kupyna.h"

// One compression: state = T-xor(state ^ block) ^ T-plus(block) ^ state over
// the context's tables. The block is read as little-endian columns at any
// alignment and is never written.
using KupynaCompressFunction = void (*)(const uint64_t tables[8][256], const uint8_t* block,
                                        uint64_t* state);

// Bits of statusBits.
enum : uint32_t {
  kKupynaHasTables = 0x1,    // set by KupynaNew and by code 1
  kKupynaInitialised = 0x2,  // set by code 2
  kKupynaFinished = 0x4,     // set by KupynaFinal, cleared by code 2
};

struct KupynaContext {
  uint32_t statusBits;
  uint32_t columns;       // 8 or 16: state and block size in 64-bit words
  uint32_t hashBits;      // the hash size n
  uint32_t bufferedBits;  // bits waiting in blockBuffer, below 64 * columns
  // Bits absorbed since code 2 plus the bits of every padding since; 128 bits,
  // least significant word first.
  uint32_t totalBits[4];
  // Bits absorbed since code 2 or the last padding; its low 96 bits are the
  // length field of the next padding.
  uint32_t messageBits[4];
  // The partial block as a byte string (memory order = bit-string order); every
  // bit after the first bufferedBits is zero while bufferedBits > 0.
  uint64_t blockBuffer[16];
  uint64_t hashState[16];  // the chaining value, in its first columns words
  KupynaCompressFunction compress;
  uint8_t sBoxes[4][256];
  uint64_t lookupTables[8][256];
};

static_assert(offsetof(KupynaContext, statusBits) == 0);
static_assert(offsetof(KupynaContext, columns) == 4);
static_assert(offsetof(KupynaContext, hashBits) == 8);
static_assert(offsetof(KupynaContext, bufferedBits) == 12);
static_assert(offsetof(KupynaContext, totalBits) == 16);
static_assert(offsetof(KupynaContext, messageBits) == 32);
static_assert(offsetof(KupynaContext, blockBuffer) == 48);
static_assert(offsetof(KupynaContext, hashState) == 176);
static_assert(offsetof(KupynaContext, compress) == 304);
static_assert(offsetof(KupynaContext, sBoxes) == 304 + sizeof(KupynaCompressFunction));
static_assert(offsetof(KupynaContext, lookupTables) ==
              (offsetof(KupynaContext, sBoxes) + 1024 + alignof(uint64_t) - 1) /
                  alignof(uint64_t) * alignof(uint64_t));
static_assert(sizeof(KupynaContext) == offsetof(KupynaContext, lookupTables) + 16384);

// The hash accepts updates, pad-only and KupynaFinal: tables present, started,
// not finished.
inline bool KupynaIsOpen(const KupynaContext* context) {
  const uint32_t open = kKupynaHasTables | kKupynaInitialised;
  return context != nullptr && (context->statusBits & (open | kKupynaFinished)) == open;
}

inline uint8_t* KupynaBufferBytes(KupynaContext* context) {
  return reinterpret_cast<uint8_t*>(context->blockBuffer);
}
