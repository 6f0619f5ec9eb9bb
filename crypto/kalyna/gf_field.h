// Compile-time forms of the field product and the table-entry rule. The
// library's constant tables are evaluated from these at build time, and the
// run-time builders call the same functions, so both agree bit for bit.
#pragma once

#include <cstdint>

namespace kalyna_detail {

constexpr uint8_t FieldMul(uint8_t a, uint8_t b) {
  uint8_t result = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (b & 1) result ^= a;
    const bool carry = (a & 0x80) != 0;
    a = static_cast<uint8_t>(a << 1);
    if (carry) a ^= 0x1D;
    b >>= 1;
  }
  return result;
}

constexpr uint64_t TableEntry(uint8_t s, const uint8_t vector[8], uint32_t r) {
  uint64_t entry = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    entry |= static_cast<uint64_t>(FieldMul(s, vector[(r + k) & 7])) << (8 * (7 - k));
  }
  return entry;
}

// Rows r and r + 4 of a table set differ only by the exchange of the two
// 32-bit halves of every entry.
constexpr uint64_t SwapHalves(uint64_t value) { return (value << 32) | (value >> 32); }

constexpr uint8_t kMdsVector[8] = {0x01, 0x05, 0x01, 0x08, 0x06, 0x07, 0x04, 0x01};
constexpr uint8_t kInvMdsVector[8] = {0x95, 0x76, 0xA8, 0x2F, 0x49, 0xD7, 0xCA, 0xAD};

}  // namespace kalyna_detail
