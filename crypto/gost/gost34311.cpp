// The hash context: parameters, update and final step.
#include "crypto/gost/gost34311.h"

#include <cstring>

#include "common/byte_order.h"
#include "crypto/gost/gost28147.h"

namespace {

// Data flows from the caller through a 32-byte buffer into HashBlock, which advances the chaining
// value and adds the block to the checksum, while the bit length is counted apart. Input is
// accepted once a table is set and as long as no finished hash waits to be read. The final step
// sets the finished mark, and reading the value clears it, so a start, the updates, the final step
// and the read follow one another in that order.
bool AcceptsInput(const Gost34311Context* context) {
  return context != nullptr && (context->status & kGost34311TableSet) != 0 &&
         (context->status & kGost34311Finished) == 0;
}

// One block through f and into the checksum.
inline void HashBlock(Gost34311Context* context, const uint8_t block[32]) {
  Gost34311Step(context->hashValue, block, context);
  Gost34311AddSum(context->checksum, block);
}

void AddLength(Gost34311Context* context, uint32_t length) {
  // The length is widened before the multiplication: 0x20000000 bytes are 2^32 bits, which would
  // wrap to 0 in 32 bits.
  const uint64_t bits = LoadLe64(context->lengthBlock) + static_cast<uint64_t>(length) * 8;
  StoreLe64(context->lengthBlock, bits);
}

}  // namespace

int Gost34311SetParam(Gost34311Context* context, const void* value, uint32_t code) {
  if (context == nullptr) return 0;
  switch (code) {
    case kGost34311ParamDke:
      if (value == nullptr) return 0;
      Gost28147ExpandSBox(static_cast<const uint8_t*>(value), context->roundTables);
      context->status |= kGost34311TableSet;
      return 1;
    case kGost34311ParamHash:
      // A start leaves roundTables and status alone, so a table set once serves one hash after
      // another.
      context->pendingCount = 0;
      std::memset(context->lengthBlock, 0, sizeof context->lengthBlock);
      std::memset(context->checksum, 0, sizeof context->checksum);
      std::memset(&context->stepScratch, 0, sizeof context->stepScratch);
      std::memset(context->blockBuffer, 0, sizeof context->blockBuffer);
      std::memset(context->stepKey, 0, sizeof context->stepKey);
      if (value != nullptr) {
        std::memcpy(context->hashValue, value, sizeof context->hashValue);
      } else {
        std::memset(context->hashValue, 0, sizeof context->hashValue);
      }
      return 1;
    default:
      return 0;
  }
}

int Gost34311GetParam(Gost34311Context* context, void* destination, uint32_t code) {
  if (context == nullptr || destination == nullptr) return 0;
  if (code != kGost34311ParamHash || (context->status & kGost34311Finished) == 0) return 0;
  std::memcpy(destination, context->hashValue, sizeof context->hashValue);
  // The value can be read once per final step; a second read is refused.
  context->status &= ~static_cast<uint32_t>(kGost34311Finished);
  return 1;
}

int Gost34311Update(const void* data, uint32_t length, Gost34311Context* context) {
  if (!AcceptsInput(context) || (data == nullptr && length != 0)) return 0;
  if (length == 0) {
    // With nothing pending this hashes one zero block: that is how the
    // password chain hashes an empty password. With bytes pending the
    // message is simply not extended.
    if (context->pendingCount == 0) HashBlock(context, context->blockBuffer);
    return 1;
  }
  AddLength(context, length);

  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t left = length;
  if (context->pendingCount != 0) {
    // With 20 bytes pending and 50 arriving, room is 12: those complete a block, 32 of the
    // remaining 38 are hashed directly, and 6 wait in the buffer.
    const uint32_t room = 32 - context->pendingCount;
    if (left < room) {
      std::memcpy(context->blockBuffer + context->pendingCount, p, left);
      context->pendingCount += left;
      return 1;
    }
    std::memcpy(context->blockBuffer + context->pendingCount, p, room);
    HashBlock(context, context->blockBuffer);
    // The final step hashes all 32 bytes of the buffer, so old bytes left behind a shorter tail
    // would change the hash.
    std::memset(context->blockBuffer, 0, sizeof context->blockBuffer);
    context->pendingCount = 0;
    p += room;
    left -= room;
  }
  for (; left >= 32; left -= 32, p += 32) HashBlock(context, p);
  std::memcpy(context->blockBuffer, p, left);
  context->pendingCount = left;
  return 1;
}

int Gost34311Final(Gost34311Context* context) {
  if (!AcceptsInput(context)) return 0;
  // The zero bytes behind the tail enter the checksum harmlessly, but the length counts just the
  // message's own bytes.
  if (context->pendingCount != 0) HashBlock(context, context->blockBuffer);
  // The length goes in before the checksum, and both bypass HashBlock because neither belongs in
  // the checksum; swapping them would give a different hash.
  Gost34311Step(context->hashValue, context->lengthBlock, context);
  Gost34311Step(context->hashValue, context->checksum, context);
  context->status |= kGost34311Finished;
  return 1;
}
