/*
 * Computes the hash straight from its definition, working on messages of any bit length. ModelHash
 * pads a copy of the message, runs ModelCompress over its blocks in order and ends with one more
 * PermuteXor. Both permutations alternate a round constant with SubstituteRotateMix and differ
 * only in how that constant is added. No state is kept between calls.
 */
#include "tests/kupyna/kupyna_model.h"

#include <random>

#include "crypto/kalyna/gf_tables.h"

void Bits::Push(bool bit) {
  // A new byte starts as all ones and each push sets or clears just its own bit, so the unused
  // tail stays at one. Pushing 0 into an empty string gives 0x7F.
  if (count % 8 == 0) bytes.push_back(0xFF);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (count % 8));
  bytes.back() = bit ? (bytes.back() | mask) : (bytes.back() & ~mask);
  ++count;
}

void Bits::Append(const Bits& other) {
  for (uint64_t k = 0; k < other.count; ++k) Push(other.Get(k));
}

Bits Bits::Slice(uint64_t start, uint64_t length) const {
  Bits piece;
  for (uint64_t k = start; k < start + length; ++k) piece.Push(Get(k));
  return piece;
}

Bits RandomBits(uint64_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bits bits;
  for (uint64_t k = 0; k < count; ++k) bits.Push(random() & 1);
  return bits;
}

Bits BitsFromBytes(const std::vector<uint8_t>& bytes, uint64_t count) {
  Bits all;
  all.bytes = bytes;
  all.count = 8 * bytes.size();
  // Slice pushes the bits anew, so the tail becomes ones whatever the input held there: {0x00}
  // with count 3 gives 0x1F. count must not exceed 8 * bytes.size(), since Get checks no range.
  return all.Slice(0, count);
}

namespace {

// First row of the circulant MDS matrix; element (row p, column k) is
// kMds[(k - p) mod 8].
constexpr uint8_t kMds[8] = {0x01, 0x01, 0x05, 0x01, 0x08, 0x06, 0x07, 0x04};

size_t Columns(const ModelBytes& state) { return state.size() / 8; }

// Rows 0 to 6 move i columns; row 7 moves 7 in the 512-bit and 11 in the
// 1024-bit state.
size_t Shift(size_t row, size_t columns) { return row == 7 && columns == 16 ? 11 : row; }

void SubstituteRotateMix(const uint8_t sBoxes[4][256], ModelBytes* state) {
  const size_t c = Columns(*state);
  ModelBytes rotated(state->size());
  for (size_t j = 0; j < c; ++j) {
    for (size_t i = 0; i < 8; ++i) {
      const uint8_t substituted = sBoxes[i % 4][(*state)[8 * j + i]];
      // Row 7 of column 10 in a 16-column state lands in column (10 + 11) % 16 = 5. A second
      // buffer is needed because the target column may not have been read yet.
      rotated[8 * ((j + Shift(i, c)) % c) + i] = substituted;
    }
  }
  for (size_t j = 0; j < c; ++j) {
    for (size_t p = 0; p < 8; ++p) {
      uint8_t sum = 0;
      for (size_t k = 0; k < 8; ++k) sum ^= GfMul(rotated[8 * j + k], kMds[(k + 8 - p) % 8]);
      (*state)[8 * j + p] = sum;
    }
  }
}

void PermuteXor(const uint8_t sBoxes[4][256], ModelBytes* state) {
  const size_t c = Columns(*state);
  for (size_t r = 0; r < (c == 8 ? 10u : 14u); ++r) {
    // The column fills the high four bits and the round, at most 13, the low four: column 3 in
    // round 2 gets 0x32.
    for (size_t j = 0; j < c; ++j) (*state)[8 * j] ^= static_cast<uint8_t>((j * 16) ^ r);
    SubstituteRotateMix(sBoxes, state);
  }
}

void PermutePlus(const uint8_t sBoxes[4][256], ModelBytes* state) {
  const size_t c = Columns(*state);
  for (size_t r = 0; r < (c == 8 ? 10u : 14u); ++r) {
    for (size_t j = 0; j < c; ++j) {
      // Column j plus 0x?? F0 F0 F0 F0 F0 F0 F3 as a 64-bit number, byte 0 first.
      const uint8_t top = static_cast<uint8_t>(((c - 1 - j) * 16) ^ r);
      unsigned carry = 0;
      for (size_t i = 0; i < 8; ++i) {
        const unsigned constant = i == 0 ? 0xF3 : i == 7 ? top : 0xF0;
        const unsigned sum = (*state)[8 * j + i] + constant + carry;
        (*state)[8 * j + i] = static_cast<uint8_t>(sum);
        // The carry passes from byte to byte inside one column and is dropped after byte 7, so
        // each column is added modulo 2^64.
        carry = sum >> 8;
      }
    }
    SubstituteRotateMix(sBoxes, state);
  }
}

}  // namespace

void ModelCompress(const uint8_t sBoxes[4][256], ModelBytes* state, const ModelBytes& block) {
  ModelBytes p(state->size());
  for (size_t k = 0; k < p.size(); ++k) p[k] = (*state)[k] ^ block[k];
  ModelBytes q = block;
  PermuteXor(sBoxes, &p);
  PermutePlus(sBoxes, &q);
  for (size_t k = 0; k < p.size(); ++k) (*state)[k] ^= p[k] ^ q[k];
}

void ModelPad(Bits* message, uint64_t lengthField, uint32_t columns) {
  const uint64_t blockBits = 64 * columns;
  // With 8 columns the zeros stop at bit 416 of a block. A 415-bit message needs none and fills
  // one block; a 416-bit message has just passed that point and runs on to bit 928, giving two
  // blocks.
  message->Push(true);
  while (message->count % blockBits != blockBits - 96) message->Push(false);
  for (int k = 0; k < 96; ++k) {
    const int byte = k / 8;
    const int bit = 7 - k % 8;
    // Testing byte < 8 first keeps the shift below 64; the last four bytes of the field are zero.
    message->Push(byte < 8 && ((lengthField >> (8 * byte + bit)) & 1));
  }
}

std::vector<uint8_t> ModelHash(const uint8_t sBoxes[4][256], uint32_t hashBits,
                               const Bits& message, size_t blocksUnderFirst,
                               const uint8_t (*later)[256]) {
  auto boxesFor = [&](size_t block) {
    return later != nullptr && block >= blocksUnderFirst ? later : sBoxes;
  };
  const uint32_t columns = hashBits <= 256 ? 8 : 16;
  const size_t blockBytes = 8 * columns;
  Bits padded = message;
  ModelPad(&padded, message.count, columns);
  ModelBytes state(blockBytes, 0);
  state[0] = static_cast<uint8_t>(blockBytes);
  size_t block = 0;
  for (auto at = padded.bytes.begin(); at != padded.bytes.end(); at += blockBytes, ++block) {
    ModelCompress(boxesFor(block), &state, ModelBytes(at, at + blockBytes));
  }
  ModelBytes p = state;
  // block now equals the number of blocks, so with blocksUnderFirst = 2 a two-block message is
  // compressed under sBoxes and finished under later.
  PermuteXor(boxesFor(block), &p);
  for (size_t k = 0; k < state.size(); ++k) state[k] ^= p[k];
  return std::vector<uint8_t>(state.end() - hashBits / 8, state.end());
}
