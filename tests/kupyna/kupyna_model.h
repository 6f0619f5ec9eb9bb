// A plain model of the Kupyna hash, one byte at a time as the standard
// describes it: round constants, S-boxes, row rotation, and column mixing by
// field products. Slow and obvious; the table-driven library is checked
// against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A bit string: bit k is bit 7 - k % 8 of bytes[k / 8]. The bits after count
// in the last byte are kept as ones, so that code which reads them shows.
struct Bits {
  std::vector<uint8_t> bytes;
  uint64_t count = 0;

  bool Get(uint64_t k) const { return (bytes[k / 8] >> (7 - k % 8)) & 1; }
  void Push(bool bit);
  void Append(const Bits& other);
  Bits Slice(uint64_t start, uint64_t length) const;
};

Bits RandomBits(uint64_t count, uint32_t seed);
Bits BitsFromBytes(const std::vector<uint8_t>& bytes, uint64_t count);

// A state or block of columns 64-bit columns as bytes: byte 8 * j + i is row i
// of column j.
using ModelBytes = std::vector<uint8_t>;

// state = T-xor(state ^ block) ^ T-plus(block) ^ state.
void ModelCompress(const uint8_t sBoxes[4][256], ModelBytes* state, const ModelBytes& block);

// Appends the standard padding: a 1 bit, zeros, and lengthField as 96 bits,
// least significant byte first, up to the end of a block.
void ModelPad(Bits* message, uint64_t lengthField, uint32_t columns);

// The hashBits / 8 byte value of message; the whole message is its length
// field. The first blocksUnderFirst blocks are compressed under sBoxes, the
// rest and the output transformation under later (when given).
std::vector<uint8_t> ModelHash(const uint8_t sBoxes[4][256], uint32_t hashBits,
                               const Bits& message, size_t blocksUnderFirst = SIZE_MAX,
                               const uint8_t (*later)[256] = nullptr);
