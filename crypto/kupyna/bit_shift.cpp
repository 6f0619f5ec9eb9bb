#include "crypto/kupyna/bit_shift.h"

#include <cstring>

#include "common/byte_order.h"

namespace {

// One byte pattern repeated over the bytes of a word; bytes outside
// [first, last] are zero.
constexpr uint64_t Repeated(uint32_t pattern, int first, int last) {
  uint64_t word = 0;
  for (int i = first; i <= last; ++i) word |= static_cast<uint64_t>(pattern & 0xFF) << (8 * i);
  return word;
}

// Mask tables indexed by the shift s (entry 0 is never used).
struct ShiftMasks {
  uint64_t forwardKeep[8];   // 0xFF >> s in every byte
  uint64_t forwardCarry[8];  // the top s bits in bytes 1 to 7
  uint64_t backKeep[8];      // (0xFF << s) & 0xFF in every byte
  uint64_t backCarry[8];     // the low s bits in bytes 0 to 6
};

constexpr ShiftMasks MakeShiftMasks() {
  ShiftMasks masks{};
  for (uint32_t s = 1; s < 8; ++s) {
    masks.forwardKeep[s] = Repeated(0xFF >> s, 0, 7);
    masks.forwardCarry[s] = Repeated(0xFF << (8 - s), 1, 7);
    masks.backKeep[s] = Repeated(0xFF << s, 0, 7);
    masks.backCarry[s] = Repeated((1u << s) - 1, 0, 6);
  }
  return masks;
}

constexpr ShiftMasks kMasks = MakeShiftMasks();

static_assert(kMasks.forwardKeep[1] == 0x7F7F7F7F7F7F7F7Full);
static_assert(kMasks.forwardCarry[3] == 0xE0E0E0E0E0E0E000ull);
static_assert(kMasks.backKeep[7] == 0x8080808080808080ull);
static_assert(kMasks.backCarry[2] == 0x0003030303030303ull);

uint8_t* Bytes(uint64_t* words) { return reinterpret_cast<uint8_t*>(words); }

}  // namespace

void ShiftBitsForward(uint32_t wordCount, uint64_t* words, uint32_t s) {
  if (s == 0 || wordCount == 0) return;
  uint8_t* bytes = Bytes(words);
  // From the last word to the first, so that each word still sees the
  // unshifted last byte of the word before it.
  for (uint32_t i = wordCount; i-- > 0;) {
    const uint64_t word = LoadLe64(bytes + 8 * i);
    uint64_t shifted = ((word >> s) & kMasks.forwardKeep[s]) |
                       ((word << (16 - s)) & kMasks.forwardCarry[s]);
    if (i > 0) shifted |= (bytes[8 * i - 1] << (8 - s)) & 0xFF;
    StoreLe64(bytes + 8 * i, shifted);
  }
}

void ShiftBitsBack(uint32_t wordCount, uint64_t* words, uint32_t s) {
  if (s == 0 || wordCount == 0) return;
  uint8_t* bytes = Bytes(words);
  // From the first word to the last, so that each word still sees the
  // unshifted first byte of the word after it.
  for (uint32_t i = 0; i < wordCount; ++i) {
    const uint64_t word = LoadLe64(bytes + 8 * i);
    uint64_t shifted = ((word << s) & kMasks.backKeep[s]) |
                       ((word >> (16 - s)) & kMasks.backCarry[s]);
    if (i + 1 < wordCount) shifted |= static_cast<uint64_t>(bytes[8 * i + 8] >> (8 - s)) << 56;
    StoreLe64(bytes + 8 * i, shifted);
  }
}

void CopyFirstBits(uint8_t* destination, uint32_t zeroBytes, const uint8_t* source,
                   uint32_t bitCount) {
  std::memset(destination, 0, zeroBytes);
  const uint32_t byteCount = (bitCount + 7) / 8;
  std::memcpy(destination, source, byteCount);
  if (bitCount % 8 != 0) {
    destination[byteCount - 1] &= static_cast<uint8_t>(0xFF << (8 - bitCount % 8));
  }
}
