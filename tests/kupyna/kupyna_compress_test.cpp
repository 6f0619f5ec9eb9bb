// The table-driven compression functions and table round against the plain
// byte model, and the bit-string shifts against a bit-by-bit model.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/byte_order.h"
#include "crypto/kalyna/gf_tables.h"
#include "crypto/kupyna/bit_shift.h"
#include "crypto/kupyna/kupyna_compress.h"
#include "crypto/kupyna/kupyna_rounds.h"
#include "tests/kupyna/kupyna_model.h"

namespace {

constexpr uint64_t kCanary = 0xC0FFEE00C0FFEE00ull;

ModelBytes RandomBytes(size_t count, std::mt19937* random) {
  ModelBytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((*random)());
  return bytes;
}

struct Variant {
  size_t columns;
  void (*compress)(const uint64_t[8][256], const uint8_t*, uint64_t*);
};

// With the standard set and with a caller's set (random bytes, not
// permutations); the block is read from an odd address, and no word outside
// the state and the block is touched.
TEST(KupynaCompress, MatchesTheByteModel) {
  std::mt19937 random(1);
  uint8_t custom[4][256];
  for (auto& box : custom) {
    for (uint8_t& entry : box) entry = static_cast<uint8_t>(random());
  }
  uint64_t customTables[8][256];
  KupynaBuildTables(custom, customTables);

  struct Set {
    const uint8_t (*sBoxes)[256];
    const uint64_t (*tables)[256];
  };
  const Set sets[] = {{StandardSBoxSet, StandardEncTables}, {custom, customTables}};
  const Variant variants[] = {{8, KupynaCompress512}, {16, KupynaCompress1024}};
  for (const Set& set : sets) {
    for (const Variant& variant : variants) {
      for (int trial = 0; trial < 3; ++trial) {
        const size_t bytes = 8 * variant.columns;
        const ModelBytes block = RandomBytes(bytes, &random);
        ModelBytes expected = RandomBytes(bytes, &random);

        std::vector<uint64_t> state(variant.columns + 1, kCanary);
        for (size_t j = 0; j < variant.columns; ++j) state[j] = LoadLe64(&expected[8 * j]);
        std::vector<uint8_t> blockMemory(bytes + 9, 0x5A);
        std::copy(block.begin(), block.end(), blockMemory.begin() + 1);
        const std::vector<uint8_t> blockBefore = blockMemory;

        variant.compress(set.tables, blockMemory.data() + 1, state.data());
        ModelCompress(set.sBoxes, &expected, block);

        for (size_t j = 0; j < variant.columns; ++j) {
          EXPECT_EQ(state[j], LoadLe64(&expected[8 * j])) << "column " << j;
        }
        EXPECT_EQ(state[variant.columns], kCanary);
        EXPECT_EQ(blockMemory, blockBefore);
      }
    }
  }
}

// Row 7 moves 7 columns in the 512-bit state and 11 in the 1024-bit one: a
// change of byte 7 of column 0 reaches exactly one output column of a round.
template <size_t C>
void ExpectRowSevenReaches(size_t expectedColumn) {
  uint64_t a[C] = {};
  uint64_t b[C] = {};
  b[0] = uint64_t{0x01} << 56;
  uint64_t outA[C];
  uint64_t outB[C];
  kupyna_detail::TableRound<C>(StandardEncTables, a, outA);
  kupyna_detail::TableRound<C>(StandardEncTables, b, outB);
  for (size_t j = 0; j < C; ++j) {
    EXPECT_EQ(outA[j] != outB[j], j == expectedColumn) << "column " << j << " of " << C;
  }
}

TEST(KupynaCompress, RowSevenShift) {
  ExpectRowSevenReaches<8>(7);
  ExpectRowSevenReaches<16>(11);
}

// The bits of words as a string, and back.
std::vector<bool> ToBits(const std::vector<uint64_t>& words) {
  std::vector<bool> bits;
  for (uint64_t word : words) {
    uint8_t bytes[8];
    StoreLe64(bytes, word);
    for (int k = 0; k < 64; ++k) bits.push_back((bytes[k / 8] >> (7 - k % 8)) & 1);
  }
  return bits;
}

TEST(KupynaBits, ShiftsMoveEveryBit) {
  std::mt19937_64 random(2);
  for (uint32_t wordCount = 1; wordCount <= 3; ++wordCount) {
    for (uint32_t s = 0; s < 8; ++s) {
      SCOPED_TRACE(testing::Message() << wordCount << " words, s = " << s);
      std::vector<uint64_t> words(wordCount);
      for (uint64_t& w : words) w = random();
      const std::vector<bool> bits = ToBits(words);
      std::vector<bool> forward(bits.size(), false);
      std::vector<bool> back(bits.size(), false);
      for (size_t k = 0; k < bits.size(); ++k) {
        if (k >= s) forward[k] = bits[k - s];
        if (k + s < bits.size()) back[k] = bits[k + s];
      }
      std::vector<uint64_t> shifted = words;
      ShiftBitsForward(wordCount, shifted.data(), s);
      EXPECT_EQ(ToBits(shifted), forward);
      shifted = words;
      ShiftBitsBack(wordCount, shifted.data(), s);
      EXPECT_EQ(ToBits(shifted), back);
    }
  }
}

}  // namespace
