#include <cstring>

#include "crypto/kupyna/kupyna_absorb.h"
#include "crypto/kupyna/kupyna_rounds.h"

namespace {

// Moves the last hashBits / 8 bytes of the state to the start of word
// (B - n) / 64, shifting the words from there on down as one little-endian
// number.
void PlaceValue(KupynaContext* context) {
  const uint32_t dropBits = 64 * context->columns - context->hashBits;
  const uint32_t byteShift = (dropBits / 8) % 8;
  if (byteShift == 0) return;
  uint64_t* state = context->hashState;
  const uint32_t last = context->columns - 1;
  for (uint32_t j = dropBits / 64; j < last; ++j) {
    state[j] = (state[j] >> (8 * byteShift)) | (state[j + 1] << (64 - 8 * byteShift));
  }
  state[last] >>= 8 * byteShift;
}

}  // namespace

int KupynaFinal(KupynaContext* context) {
  if (!KupynaIsOpen(context)) return 0;
  // The final length field counts everything since code 2, earlier paddings included.
  std::memcpy(context->messageBits, context->totalBits, sizeof(context->messageBits));
  KupynaPad(context);
  if (context->columns == 8) {
    kupyna_detail::OutputTransform<8>(context->lookupTables, context->hashState);
  } else {
    kupyna_detail::OutputTransform<16>(context->lookupTables, context->hashState);
  }
  PlaceValue(context);
  context->statusBits |= kKupynaFinished;
  return 1;
}
