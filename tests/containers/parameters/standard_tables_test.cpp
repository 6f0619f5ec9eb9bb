// Lookups in the built-in tables: ranges, untouched outputs on refusal, and
// the names, identifiers, tables and S-box set byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>

#include "containers/parameters/csp_parameters.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/gf_tables.h"
#include "platform/cp1251.h"
#include "tests/containers/sentinel.h"

namespace {

struct RangeCase {
  uint32_t polynomialBasis;
  uint32_t index;
  bool found;
};

const RangeCase kRanges[] = {
    {1, 0, true},           {1, 9, true},           {1, 10, false},       {1, 0xFFFFFFFF, false},
    {0, 0, true},           {0, 4, true},           {0, 5, false},        {0, 0xFFFFFFFF, false},
    {2, 9, true},           {0x80000000, 3, true},  {0xFFFFFFFF, 10, false},
};

TEST(StandardCurves, LookupsAnswerInRangeAndLeaveOutputsUntouchedOutside) {
  CSPParameters parameters;
  for (const RangeCase& c : kRanges) {
    SCOPED_TRACE(std::to_string(c.polynomialBasis) + "/" + std::to_string(c.index));
    auto curve = Filled<CurveParameters>();
    auto point = Filled<CurveBasePoint>();
    EXPECT_EQ(parameters.GetStandardCurve(c.polynomialBasis, c.index, &curve, &point), c.found ? 1 : 0);
    EXPECT_NE(Untouched(curve), c.found);
    EXPECT_NE(Untouched(point), c.found);

    uint32_t nBits = 0xA5A5A5A5;
    char name[128], identifier[128];
    std::memset(name, kSentinel, sizeof(name));
    std::memset(identifier, kSentinel, sizeof(identifier));
    EXPECT_EQ(parameters.GetStandardCurveInfo(c.polynomialBasis, c.index, &nBits, name, identifier), c.found ? 1 : 0);
    EXPECT_EQ(parameters.GetStandardCurveInfo(c.polynomialBasis, c.index, nullptr, nullptr, nullptr),
              c.found ? 1 : 0);
    if (c.found) {
      EXPECT_EQ(nBits, point.nBits);
      // The text and its zero, nothing behind them.
      EXPECT_EQ(static_cast<uint8_t>(name[std::strlen(name) + 1]), kSentinel);
      EXPECT_EQ(static_cast<uint8_t>(identifier[std::strlen(identifier) + 1]), kSentinel);
    } else {
      EXPECT_EQ(nBits, 0xA5A5A5A5u);
      EXPECT_TRUE(Untouched(name));
      EXPECT_TRUE(Untouched(identifier));
    }
  }
}

struct CurveFacts {
  uint32_t polynomialBasis;
  uint32_t index;
  uint32_t m, k1, k2, k3, a, cofactor, nBits;
  const char* utf8Name;
};

const CurveFacts kCurves[] = {
    {1, 0, 163, 7, 6, 3, 1, 2, 163, "ПБ, 163 біта"},   {1, 1, 167, 6, 0, 0, 1, 2, 166, "ПБ, 167 біт"},
    {1, 2, 173, 10, 2, 1, 0, 4, 172, "ПБ, 173 біта"},  {1, 3, 179, 4, 2, 1, 1, 2, 178, "ПБ, 179 біт"},
    {1, 4, 191, 9, 0, 0, 1, 2, 191, "ПБ, 191 біт"},    {1, 5, 233, 9, 4, 1, 1, 2, 233, "ПБ, 233 біта"},
    {1, 6, 257, 12, 0, 0, 0, 4, 256, "ПБ, 257 біт"},   {1, 7, 307, 8, 4, 2, 1, 2, 306, "ПБ, 307 біт"},
    {1, 8, 367, 21, 0, 0, 1, 2, 367, "ПБ, 367 біт"},   {1, 9, 431, 5, 3, 1, 1, 2, 430, "ПБ, 431 біт"},
    {0, 0, 173, 0, 0, 0, 0, 0, 172, "ОНБ, 173 біта"},  {0, 1, 179, 0, 0, 0, 1, 0, 178, "ОНБ, 179 біт"},
    {0, 2, 191, 0, 0, 0, 1, 0, 191, "ОНБ, 191 біт"},   {0, 3, 233, 0, 0, 0, 1, 0, 233, "ОНБ, 233 біта"},
    {0, 4, 431, 0, 0, 0, 1, 0, 430, "ОНБ, 431 біт"},
};

uint32_t BitLength(const uint32_t* words) {
  for (int i = VX_CURVE_WORDS - 1; i >= 0; --i) {
    if (words[i] != 0) return 32 * static_cast<uint32_t>(i) + std::bit_width(words[i]);
  }
  return 0;
}

TEST(StandardCurves, RecordsNamesAndIdentifiersAreTheStandardOnes) {
  CSPParameters parameters;
  for (const CurveFacts& c : kCurves) {
    SCOPED_TRACE(c.utf8Name);
    CurveParameters curve;
    CurveBasePoint point;
    ASSERT_EQ(parameters.GetStandardCurve(c.polynomialBasis, c.index, &curve, &point), 1);
    EXPECT_EQ(curve.m, c.m);
    EXPECT_EQ(curve.k1, c.k1);
    EXPECT_EQ(curve.k2, c.k2);
    EXPECT_EQ(curve.k3, c.k3);
    EXPECT_EQ(curve.a, c.a);
    EXPECT_EQ(curve.cofactor, c.cofactor);
    EXPECT_EQ(point.nBits, c.nBits);
    EXPECT_EQ(BitLength(point.n), c.nBits);
    EXPECT_LE(BitLength(curve.b), c.m);
    EXPECT_LE(BitLength(point.p), c.m);

    char name[128], identifier[128];
    ASSERT_EQ(parameters.GetStandardCurveInfo(c.polynomialBasis, c.index, nullptr, name, identifier), 1);
    EXPECT_EQ(Cp1251ToUtf8(name), c.utf8Name);
    const std::string expected = std::string("1.2.804.2.1.1.1.1.3.1.") + (c.polynomialBasis != 0 ? "1" : "2") +
                                 ".2." + std::to_string(c.index);
    EXPECT_EQ(std::string(identifier), expected);

    uint32_t basis = 7, index = 7;
    EXPECT_EQ(parameters.FindStandardCurve(expected.c_str(), &basis, &index), 1);
    EXPECT_EQ(basis, c.polynomialBasis);
    EXPECT_EQ(index, c.index);
  }
  char name[128];
  ASSERT_EQ(parameters.GetStandardCurveInfo(1, 0, nullptr, name, nullptr), 1);
  EXPECT_STREQ(name, "\xCF\xC1, 163 \xE1\xB3\xF2\xE0");
  ASSERT_EQ(parameters.GetStandardCurveInfo(0, 4, nullptr, name, nullptr), 1);
  EXPECT_STREQ(name, "\xCE\xCD\xC1, 431 \xE1\xB3\xF2");
}

TEST(StandardCurves, NormalBasisCurvesShareNWithThePolynomialCurveOfTheirDegree) {
  CSPParameters parameters;
  const uint32_t polynomialOfDegree[] = {2, 3, 4, 5, 9};
  for (uint32_t i = 0; i < 5; ++i) {
    CurveParameters normal, polynomial;
    CurveBasePoint normalPoint, polynomialPoint;
    ASSERT_EQ(parameters.GetStandardCurve(0, i, &normal, &normalPoint), 1);
    ASSERT_EQ(parameters.GetStandardCurve(1, polynomialOfDegree[i], &polynomial, &polynomialPoint), 1);
    EXPECT_EQ(normal.m, polynomial.m) << i;
    EXPECT_EQ(normal.a, polynomial.a) << i;
    EXPECT_EQ(0, std::memcmp(normalPoint.n, polynomialPoint.n, sizeof(normalPoint.n))) << i;
    EXPECT_EQ(normalPoint.nBits, polynomialPoint.nBits) << i;
  }
}

TEST(StandardCurves, FindAnswersOnlyForAWholeIdentifier) {
  CSPParameters parameters;
  uint32_t basis = 7, index = 7;
  EXPECT_EQ(parameters.FindStandardCurve("1.2.804.2.1.1.1.1.3.1.2.2.4", &basis, &index), 1);
  EXPECT_EQ(basis, 0u);
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(parameters.FindStandardCurve("1.2.804.2.1.1.1.1.3.1.1.2.9", nullptr, nullptr), 1);
  basis = index = 7;
  for (const char* other : {"1.2.804.2.1.1.1.1.3.1.2.2.4 ", "1.2.804.2.1.1.1.1.3.1.1.2", "1.2.804.2.1.1.1.1.3.1.1.2.10",
                            " 1.2.804.2.1.1.1.1.3.1.1.2.0", "1.2.804.2.1.1.1.1.3.1.2.2.5", ""}) {
    EXPECT_EQ(parameters.FindStandardCurve(other, &basis, &index), 0) << '"' << other << '"';
  }
  EXPECT_EQ(parameters.FindStandardCurve(nullptr, &basis, &index), 0);
  EXPECT_EQ(basis, 7u);
  EXPECT_EQ(index, 7u);
}

// Entry i of row r of a packed table.
uint8_t Entry(const DKE& table, int row, int i) { return (table.packed[16 * (row / 2) + i] >> (4 * (row % 2))) & 15; }

bool RowIsPermutation(const DKE& table, int row) {
  std::set<uint8_t> seen;
  for (int i = 0; i < 16; ++i) seen.insert(Entry(table, row, i));
  return seen.size() == 16;
}

TEST(StandardDKE, TableZeroIsDefaultDKEAndOnlyTablesOneFiveSixEightRepeatAnEntry) {
  CSPParameters parameters;
  DKE table = Filled<DKE>();
  EXPECT_EQ(parameters.GetStandardDKE(10, &table), 0);
  EXPECT_EQ(parameters.GetStandardDKE(0xFFFFFFFF, &table), 0);
  EXPECT_TRUE(Untouched(table));

  ASSERT_EQ(parameters.GetStandardDKE(0, &table), 1);
  EXPECT_EQ(0, std::memcmp(table.packed, DefaultDKE, 64));
  const uint8_t start[] = {0x8A, 0x09, 0xCD, 0x46};
  EXPECT_EQ(0, std::memcmp(table.packed, start, 4));

  std::set<std::string> distinct;
  for (uint32_t t = 0; t < 10; ++t) {
    ASSERT_EQ(parameters.GetStandardDKE(t, &table), 1) << t;
    distinct.insert(std::string(reinterpret_cast<const char*>(table.packed), 64));
    int rowsNotPermutations = 0;
    for (int row = 0; row < 8; ++row) rowsNotPermutations += RowIsPermutation(table, row) ? 0 : 1;
    const bool repeats = t == 1 || t == 5 || t == 6 || t == 8;
    EXPECT_EQ(rowsNotPermutations > 0, repeats) << "table " << t;
  }
  EXPECT_EQ(distinct.size(), 10u);
}

TEST(StandardSBoxSet, OnlyTheStandardSetIsStandardDownToItsLastByte) {
  CSPParameters parameters;
  SBoxSet set;
  std::memcpy(set.sBoxes, StandardSBoxSet, sizeof(set.sBoxes));
  const uint8_t starts[4][4] = {{0xA8, 0x43, 0x5F, 0x06}, {0xCE, 0xBB, 0xEB, 0x92}, {0x93, 0xD9, 0x9A, 0xB5},
                                {0x68, 0x8D, 0xCA, 0x4D}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, std::memcmp(set.sBoxes[i], starts[i], 4)) << i;
  EXPECT_EQ(parameters.IsStandardSBoxSet(&set), 1);
  EXPECT_EQ(parameters.IsStandardSBoxSetEx(&set), 1);
  uint8_t* bytes = &set.sBoxes[0][0];
  for (int i = 0; i < 1024; ++i) {
    bytes[i] ^= static_cast<uint8_t>(1 << (i % 8));
    ASSERT_EQ(parameters.IsStandardSBoxSet(&set), 0) << i;
    ASSERT_EQ(parameters.IsStandardSBoxSetEx(&set), 0) << i;
    bytes[i] ^= static_cast<uint8_t>(1 << (i % 8));
  }
  EXPECT_EQ(parameters.IsStandardSBoxSet(nullptr), 0);
}

}  // namespace
