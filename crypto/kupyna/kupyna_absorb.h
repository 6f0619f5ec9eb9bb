// Filling the partial block, the 128-bit bit counters and the padding.
#pragma once

#include <cstdint>

#include "crypto/kupyna/kupyna_context.h"

// A 128-bit count of bits.
struct KupynaBitCount {
  uint64_t low;
  uint64_t high;
};

KupynaBitCount KupynaLoadCount(const uint32_t words[4]);
void KupynaStoreCount(KupynaBitCount count, uint32_t words[4]);
KupynaBitCount KupynaAddCount(KupynaBitCount count, uint64_t bits);

// Appends the first bitCount bits of source (a scratch copy of at least
// columns words, changed here) to blockBuffer. The bits must fit:
// bufferedBits + bitCount <= 64 * columns.
void KupynaAppendBits(uint64_t* source, uint32_t bitCount, KupynaContext* context);

// The standard padding of the message absorbed since code 2 or the last
// padding: a 1 bit, zeros, and the low 96 bits of messageBits, compressing the
// last block or blocks. Leaves bufferedBits and messageBits at 0 and adds the
// padding's bits to totalBits.
void KupynaPad(KupynaContext* context);
