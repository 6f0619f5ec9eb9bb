#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/kupyna/bit_shift.h"
#include "crypto/kupyna/kupyna_absorb.h"

namespace {

// totalBits may not pass (2^32 + 1) * 2^64 - 1.
constexpr uint64_t kTotalHighLimit = uint64_t{1} << 32;

}  // namespace

int KupynaUpdate(const void* data, uint32_t lengthLow, uint32_t lengthHigh,
                 KupynaContext* context) {
  if (!KupynaIsOpen(context)) return 0;
  uint64_t left = static_cast<uint64_t>(lengthHigh) << 32 | lengthLow;

  // A refused update changes nothing, its length included.
  const KupynaBitCount total = KupynaAddCount(KupynaLoadCount(context->totalBits), left);
  if (total.high > kTotalHighLimit) return 0;
  KupynaStoreCount(total, context->totalBits);
  KupynaStoreCount(KupynaAddCount(KupynaLoadCount(context->messageBits), left),
                   context->messageBits);
  if (left == 0) return 1;

  const uint8_t* input = static_cast<const uint8_t*>(data);
  const uint32_t columns = context->columns;
  const uint32_t blockBits = 64 * columns;
  const uint32_t blockBytes = 8 * columns;
  uint32_t offset = 0;  // bit position of the next input bit within *input
  uint64_t scratch[17];  // a block and one word more, for realigning
  bool scratchUsed = false;

  // Top up a partial block.
  if (context->bufferedBits > 0) {
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(left, blockBits - context->bufferedBits));
    CopyFirstBits(reinterpret_cast<uint8_t*>(scratch), sizeof(scratch), input, take);
    scratchUsed = true;
    KupynaAppendBits(scratch, take, context);
    if (context->bufferedBits < blockBits) {
      SecureWipe(scratch, sizeof(scratch));
      return 1;
    }
    context->compress(context->lookupTables, KupynaBufferBytes(context), context->hashState);
    context->bufferedBits = 0;
    input += take / 8;
    offset = take % 8;
    left -= take;
  }

  // Whole blocks: straight from the caller's memory when they start on a byte,
  // else realigned one at a time.
  for (uint64_t blocks = left / blockBits; blocks > 0; --blocks) {
    if (offset == 0) {
      context->compress(context->lookupTables, input, context->hashState);
    } else {
      CopyFirstBits(reinterpret_cast<uint8_t*>(scratch), sizeof(scratch), input,
                    offset + blockBits);
      ShiftBitsBack(columns + 1, scratch, offset);
      context->compress(context->lookupTables, reinterpret_cast<const uint8_t*>(scratch),
                        context->hashState);
    }
    input += blockBytes;
  }

  // The tail waits in the buffer.
  const uint32_t rest = static_cast<uint32_t>(left % blockBits);
  if (rest > 0) {
    if (offset == 0) {
      CopyFirstBits(KupynaBufferBytes(context), blockBytes, input, rest);
    } else {
      CopyFirstBits(reinterpret_cast<uint8_t*>(scratch), sizeof(scratch), input, rest + offset);
      ShiftBitsBack((rest + offset + 63) / 64, scratch, offset);
      std::memcpy(context->blockBuffer, scratch, blockBytes);
    }
    context->bufferedBits = rest;
  }
  if (scratchUsed) SecureWipe(scratch, sizeof(scratch));
  return 1;
}
