// The published DSTU 7624:2014 examples, through the context interface.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/hex.h"
#include "tests/common/test_vectors.h"
#include "tests/kalyna/kalyna_fixture.h"

namespace {

// Checks the cipher and its MAC against known answers: a new context is keyed for each vector, and
// results are compared as hex text. The ECB calls work in place, so the same buffer then goes
// through the opposite call and must return to the input.
KalynaShape ParseShape(const std::string& variant) {
  // "128/256" splits at index 3 into block size 128 and key size 256.
  const size_t slash = variant.find('/');
  return {static_cast<uint32_t>(std::stoul(variant.substr(0, slash))),
          static_cast<uint32_t>(std::stoul(variant.substr(slash + 1)))};
}

TEST(KalynaVectors, EcbExamplesOfEveryVariant) {
  const auto vectors = LoadPublishedVectors("Kalyna");
  ASSERT_GE(vectors.size(), 7u);
  int shapesSeen = 0;
  for (const TestVector& v : vectors) {
    SCOPED_TRACE(v.Get("variant") + " " + v.Get("mode"));
    const KalynaShape shape = ParseShape(v.Get("variant"));
    KalynaPtr context = MakeKeyed(shape, HexToBytes(v.Get("key")));
    ASSERT_TRUE(context);
    std::vector<uint8_t> data = HexToBytes(v.Get("input"));
    const std::vector<uint8_t> expected = HexToBytes(v.Get("output"));
    // The calls below pass a count of 1, so a 256-bit block needs exactly 32 bytes here.
    ASSERT_EQ(data.size(), shape.blockBits / 8);
    const bool encrypt = v.Get("mode") == "ECB-encrypt";
    // Without this, an unknown mode name would run as decryption.
    ASSERT_TRUE(encrypt || v.Get("mode") == "ECB-decrypt");
    ASSERT_EQ(1, (encrypt ? KalynaEncryptEcb : KalynaDecryptEcb)(data.data(), 1, context.get()));
    EXPECT_EQ(BytesToHex(data), BytesToHex(expected));
    // And back again.
    ASSERT_EQ(1, (encrypt ? KalynaDecryptEcb : KalynaEncryptEcb)(data.data(), 1, context.get()));
    EXPECT_EQ(BytesToHex(data), v.Get("input"));
    if (encrypt) ++shapesSeen;
  }
  // Counts encryption vectors, so adding one to the loaded set changes this number.
  EXPECT_EQ(shapesSeen, 5);
}

TEST(KalynaVectors, MacExample) {
  const auto vectors = LoadPublishedVectors("Kalyna-MAC");
  // An empty set would pass the loop with nothing checked.
  ASSERT_FALSE(vectors.empty());
  for (const TestVector& v : vectors) {
    KalynaPtr context = MakeKeyed(ParseShape(v.Get("variant")), HexToBytes(v.Get("key")));
    ASSERT_TRUE(context);
    const std::vector<uint8_t> data = HexToBytes(v.Get("input"));
    const std::vector<uint8_t> expected = HexToBytes(v.Get("output"));
    // Both lengths are in bits: a 32-byte expected output asks for a 256-bit MAC.
    ASSERT_EQ(1, SetU32(context.get(), kKalynaParamMacBits, static_cast<uint32_t>(8 * expected.size())));
    ASSERT_EQ(1, KalynaMac(data.data(), 8ull * data.size(), context.get()));
    std::vector<uint8_t> mac(expected.size());
    ASSERT_EQ(1, KalynaGetParam(context.get(), mac.data(), kKalynaParamMac));
    EXPECT_EQ(BytesToHex(mac), v.Get("output"));
  }
}

}  // namespace
