#include "crypto/kupyna/kupyna_absorb.h"

#include <cstring>

#include "common/byte_order.h"
#include "crypto/kupyna/bit_shift.h"

KupynaBitCount KupynaLoadCount(const uint32_t words[4]) {
  return {words[0] | static_cast<uint64_t>(words[1]) << 32,
          words[2] | static_cast<uint64_t>(words[3]) << 32};
}

void KupynaStoreCount(KupynaBitCount count, uint32_t words[4]) {
  words[0] = static_cast<uint32_t>(count.low);
  words[1] = static_cast<uint32_t>(count.low >> 32);
  words[2] = static_cast<uint32_t>(count.high);
  words[3] = static_cast<uint32_t>(count.high >> 32);
}

KupynaBitCount KupynaAddCount(KupynaBitCount count, uint64_t bits) {
  count.low += bits;
  if (count.low < bits) ++count.high;
  return count;
}

void KupynaAppendBits(uint64_t* source, uint32_t bitCount, KupynaContext* context) {
  const uint32_t at = context->bufferedBits;
  const uint32_t skew = at % 8;
  if (skew > 0) ShiftBitsForward((bitCount + skew + 63) / 64, source, skew);
  // The first byte shares its leading bits with bits already buffered, and
  // the buffer is zero after them, so OR-ing merges without loss.
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(source);
  uint8_t* buffer = KupynaBufferBytes(context) + at / 8;
  const uint32_t byteCount = (bitCount + skew + 7) / 8;
  for (uint32_t i = 0; i < byteCount; ++i) buffer[i] |= bits[i];
  context->bufferedBits = at + bitCount;
}

void KupynaPad(KupynaContext* context) {
  const uint32_t blockBits = 64 * context->columns;
  const uint32_t lengthStart = blockBits - 96;
  uint64_t padBits = blockBits - context->bufferedBits;
  uint64_t scratch[17] = {};
  uint8_t* scratchBytes = reinterpret_cast<uint8_t*>(scratch);

  if (context->bufferedBits > 0) {
    scratchBytes[0] = 0x80;
    if (context->bufferedBits < lengthStart) {
      KupynaAppendBits(scratch, lengthStart - context->bufferedBits, context);
    } else {
      // No room for the length field: the 1 bit and zeros fill this block,
      // the length goes into one more block of zeros.
      KupynaAppendBits(scratch, blockBits - context->bufferedBits, context);
      context->compress(context->lookupTables, KupynaBufferBytes(context), context->hashState);
      std::memset(context->blockBuffer, 0, sizeof(context->blockBuffer));
      padBits += blockBits;
      context->bufferedBits = lengthStart;
    }
  } else {
    std::memset(context->blockBuffer, 0, sizeof(context->blockBuffer));
    KupynaBufferBytes(context)[0] = 0x80;
    context->bufferedBits = lengthStart;
  }

  // The length field: the low 96 bits of messageBits, least significant byte first.
  std::memset(scratch, 0, sizeof(scratch));
  for (int i = 0; i < 3; ++i) StoreLe32(scratchBytes + 4 * i, context->messageBits[i]);
  KupynaAppendBits(scratch, 96, context);
  context->compress(context->lookupTables, KupynaBufferBytes(context), context->hashState);

  context->bufferedBits = 0;
  std::memset(context->messageBits, 0, sizeof(context->messageBits));
  const KupynaBitCount total = KupynaLoadCount(context->totalBits);
  KupynaStoreCount(KupynaAddCount(total, padBits), context->totalBits);
}
