// Field arithmetic, the table-entry rule and the constant tables.
#include "crypto/kalyna/gf_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Multiplies a column by the circulant matrix whose unrotated first row is u:
// row p of the result is the XOR over c of column[c] * u[(c - p) mod 8].
uint64_t MultiplyColumn(uint64_t column, const uint8_t u[8]) {
  uint64_t result = 0;
  for (int p = 0; p < 8; ++p) {
    uint8_t row = 0;
    for (int c = 0; c < 8; ++c) {
      row ^= GfMul(static_cast<uint8_t>(column >> (8 * c)), u[(c - p + 8) % 8]);
    }
    result |= static_cast<uint64_t>(row) << (8 * p);
  }
  return result;
}

uint64_t InvMix(uint64_t column) {
  uint64_t result = 0;
  for (int r = 0; r < 8; ++r) result ^= InvMdsTables[r][(column >> (8 * r)) & 0xFF];
  return result;
}

TEST(KalynaGf, ProductFacts) {
  EXPECT_EQ(GfMul(0x80, 0x02), 0x1D);
  EXPECT_EQ(GfMul(0x02, 0x80), 0x1D);
  EXPECT_EQ(GfMul(0x57, 0x00), 0x00);
  for (int a = 0; a < 256; ++a) {
    ASSERT_EQ(GfMul(static_cast<uint8_t>(a), 1), a);
    for (int b = 0; b < 256; ++b) {
      const uint8_t ab = GfMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
      ASSERT_EQ(ab, GfMul(static_cast<uint8_t>(b), static_cast<uint8_t>(a)));
      // Distributive over XOR with a fixed third operand.
      ASSERT_EQ(GfMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b ^ 0x3C)),
                ab ^ GfMul(static_cast<uint8_t>(a), 0x3C));
    }
  }
  // x^255 = 1 for every nonzero x: the field is the one of 0x11D.
  for (int a = 1; a < 256; ++a) {
    uint8_t power = 1;
    for (int i = 0; i < 255; ++i) power = GfMul(power, static_cast<uint8_t>(a));
    ASSERT_EQ(power, 1) << a;
  }
}

TEST(KalynaGf, TableEntryRule) {
  uint64_t entry = 0;
  MdsTableEntry(0x01, InvMdsVector, 0, &entry);
  EXPECT_EQ(entry, 0x9576A82F49D7CAADull);
  MdsTableEntry(0x01, InvMdsVector, 1, &entry);
  EXPECT_EQ(entry, 0x76A82F49D7CAAD95ull);
  MdsTableEntry(0x01, MdsVector, 0, &entry);
  EXPECT_EQ(entry, 0x0105010806070401ull);
  MdsTableEntry(0x02, MdsVector, 7, &entry);
  EXPECT_EQ(entry, 0x02020A02100C0E08ull);
}

// The two vectors are the rotated first rows of mutually inverse matrices,
// and table r holds column r of the matrix.
TEST(KalynaGf, InverseMdsUndoesMds) {
  const uint8_t mdsRow[8] = {0x01, 0x01, 0x05, 0x01, 0x08, 0x06, 0x07, 0x04};
  const uint8_t invRow[8] = {0xAD, 0x95, 0x76, 0xA8, 0x2F, 0x49, 0xD7, 0xCA};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(MdsVector[i], mdsRow[(i + 1) % 8]);
    EXPECT_EQ(InvMdsVector[i], invRow[(i + 1) % 8]);
  }
  uint64_t column = 0x0123456789ABCDEFull;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t mixed = MultiplyColumn(column, mdsRow);
    ASSERT_EQ(InvMix(mixed), column);
    ASSERT_EQ(MultiplyColumn(column, invRow), InvMix(column));
    column = column * 6364136223846793005ull + 1442695040888963407ull;
  }
}

TEST(KalynaGf, StandardSBoxesArePermutationsWithTheirInverses) {
  const uint8_t starts[4][4] = {
      {0xA8, 0x43, 0x5F, 0x06}, {0xCE, 0xBB, 0xEB, 0x92}, {0x93, 0xD9, 0x9A, 0xB5}, {0x68, 0x8D, 0xCA, 0x4D}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0, std::memcmp(StandardSBoxSet[i], starts[i], 4)) << i;
    bool seen[256] = {};
    for (int x = 0; x < 256; ++x) {
      ASSERT_FALSE(seen[StandardSBoxSet[i][x]]) << i << " " << x;
      seen[StandardSBoxSet[i][x]] = true;
      ASSERT_EQ(StandardInvSBoxes[i][StandardSBoxSet[i][x]], x);
    }
  }
}

TEST(KalynaGf, BuildersReproduceTheConstantTables) {
  std::vector<uint8_t> inv(1024, 0xEE);
  std::vector<uint64_t> enc(2048, 1), dec(2048, 2), kupyna(2048, 3);
  auto* invOut = reinterpret_cast<uint8_t(*)[256]>(inv.data());
  auto* encOut = reinterpret_cast<uint64_t(*)[256]>(enc.data());
  auto* decOut = reinterpret_cast<uint64_t(*)[256]>(dec.data());
  KalynaBuildTables(StandardSBoxSet, invOut, encOut, decOut);
  KupynaBuildTables(StandardSBoxSet, reinterpret_cast<uint64_t(*)[256]>(kupyna.data()));
  EXPECT_EQ(0, std::memcmp(inv.data(), StandardInvSBoxes, sizeof StandardInvSBoxes));
  EXPECT_EQ(0, std::memcmp(enc.data(), StandardEncTables, sizeof StandardEncTables));
  EXPECT_EQ(0, std::memcmp(dec.data(), StandardDecTables, sizeof StandardDecTables));
  EXPECT_EQ(0, std::memcmp(kupyna.data(), StandardEncTables, sizeof StandardEncTables));
  // Rows 4..7 by the entry rule itself, not by the half exchange.
  for (uint32_t r = 0; r < 8; ++r) {
    for (uint32_t x = 0; x < 256; x += 37) {
      uint64_t entry = 0;
      MdsTableEntry(StandardSBoxSet[r % 4][x], MdsVector, r, &entry);
      EXPECT_EQ(StandardEncTables[r][x], entry);
      MdsTableEntry(StandardInvSBoxes[r % 4][x], InvMdsVector, r, &entry);
      EXPECT_EQ(StandardDecTables[r][x], entry);
      MdsTableEntry(static_cast<uint8_t>(x), InvMdsVector, r, &entry);
      EXPECT_EQ(InvMdsTables[r][x], entry);
    }
  }
}

// A set that is not a permutation is accepted: the later of two inputs with
// the same output wins, and outputs no input reaches keep the old contents.
TEST(KalynaGf, NonPermutationSetKeepsUnreachedEntries) {
  uint8_t sBoxes[4][256];
  std::memcpy(sBoxes, StandardSBoxSet, sizeof sBoxes);
  const uint8_t lost = sBoxes[1][9];
  sBoxes[1][9] = sBoxes[1][200];  // inputs 9 and 200 now share one output
  std::vector<uint8_t> inv(1024, 0xEE);
  std::vector<uint64_t> enc(2048, 0), dec(2048, 0x5A5A5A5A5A5A5A5Aull);
  auto* invOut = reinterpret_cast<uint8_t(*)[256]>(inv.data());
  auto* decOut = reinterpret_cast<uint64_t(*)[256]>(dec.data());
  KalynaBuildTables(sBoxes, invOut, reinterpret_cast<uint64_t(*)[256]>(enc.data()), decOut);
  EXPECT_EQ(invOut[1][sBoxes[1][200]], 200);
  EXPECT_EQ(invOut[1][lost], 0xEE);
  EXPECT_EQ(decOut[1][lost], 0x5A5A5A5A5A5A5A5Aull);
  EXPECT_EQ(decOut[5][lost], 0x5A5A5A5A5A5A5A5Aull);
  uint64_t entry = 0;
  MdsTableEntry(200, InvMdsVector, 1, &entry);
  EXPECT_EQ(decOut[1][sBoxes[1][200]], entry);
  EXPECT_EQ(invOut[0][0xA8], 0);  // the other S-boxes are unaffected
}

}  // namespace
