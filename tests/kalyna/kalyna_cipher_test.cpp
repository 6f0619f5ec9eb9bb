// Key schedules and block transforms of the five variants.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/kalyna/gf_tables.h"
#include "crypto/kalyna/kalyna_variants.h"
#include "tests/common/hex.h"
#include "tests/kalyna/kalyna_fixture.h"

namespace {

// Drives the five variants twice: first through their function pointers on raw word arrays, then
// through keyed contexts in ECB mode. Each raw run expands the key, derives the decryption keys
// from that result and, in the block test, encrypts and decrypts in place, so the steps must stay
// in this order. Arrays larger than the variant needs are filled with kSentinel, and a changed
// sentinel shows a write outside the range. The expected decryption keys come from field products
// instead of the constant tables.
constexpr uint64_t kSentinel = 0xA5A5A5A5A5A5A5A5ull;

// A permutation set other than the standard one: S'_i(x) = S_(i+1 mod 4)(x xor 0x5A).
std::vector<uint8_t> OtherSBoxes() {
  std::vector<uint8_t> set(1024);
  for (int i = 0; i < 4; ++i) {
    // Both the change of box and the XOR are one-to-one, so each new box is still a permutation
    // and decryption can undo it. For example, S'_0(0x5A) is S_1(0) = 0xCE, and S'_3 wraps round
    // to S_0.
    for (int x = 0; x < 256; ++x) set[256 * i + x] = StandardSBoxSet[(i + 1) % 4][x ^ 0x5A];
  }
  return set;
}

// The inverse MDS multiplication of one column, straight from the field.
uint64_t InverseMix(uint64_t column) {
  const uint8_t row[8] = {0xAD, 0x95, 0x76, 0xA8, 0x2F, 0x49, 0xD7, 0xCA};
  uint64_t result = 0;
  for (int p = 0; p < 8; ++p) {
    uint8_t value = 0;
    // Adding 8 keeps the index non-negative before the remainder: p = 1, c = 0 gives index 7, the
    // factor 0xCA.
    for (int c = 0; c < 8; ++c) value ^= GfMul(static_cast<uint8_t>(column >> (8 * c)), row[(c - p + 8) % 8]);
    result |= static_cast<uint64_t>(value) << (8 * p);
  }
  return result;
}

class KalynaVariantTest : public ::testing::TestWithParam<KalynaShape> {
 protected:
  const KalynaVariant* variant() const {
    // The variant number is looked up by word counts, so 256/512 bits is passed as 4 and 8.
    return KalynaVariantByNumber(KalynaVariantNumber(GetParam().blockBits / 64, GetParam().keyBits / 64));
  }
};

TEST_P(KalynaVariantTest, RoundKeysFillExactlyTheirKeysAndDecryptionKeysInvertTheMixing) {
  const KalynaVariant* v = variant();
  ASSERT_NE(v, nullptr);
  const uint32_t expected[] = {11, 15, 15, 19, 19};
  // The pointer difference is the variant number minus one. It needs the variants to lie in one
  // array in number order, which is also the order of expected.
  EXPECT_EQ(v->roundKeyCount, expected[v - KalynaVariantByNumber(1)]);
  std::vector<uint64_t> key(v->keyWords);
  for (size_t i = 0; i < key.size(); ++i) key[i] = 0x0706050403020100ull + 0x0808080808080808ull * i;
  // 152 words hold the largest schedule, 19 keys of 8 words. The 8 extra words stay sentinels even
  // for that variant.
  std::vector<uint64_t> enc(152 + 8, kSentinel), dec(152 + 8, kSentinel);
  v->expandKey(StandardEncTables, key.data(), enc.data());
  v->deriveDecryptKeys(enc.data(), dec.data());
  const size_t used = v->roundKeyCount * v->blockWords;
  for (size_t i = used; i < enc.size(); ++i) {
    ASSERT_EQ(enc[i], kSentinel) << i;
    ASSERT_EQ(dec[i], kSentinel) << i;
  }
  const size_t lastKey = used - v->blockWords;
  for (size_t i = 0; i < used; ++i) {
    // With 11 keys of 2 words, words 0, 1, 20 and 21 are plain copies and words 2 to 19 are
    // inversely mixed.
    const bool outer = i < v->blockWords || i >= lastKey;
    ASSERT_EQ(dec[i], outer ? enc[i] : InverseMix(enc[i])) << i;
  }
  // Odd keys are the preceding even key rotated by 2 Nb + 3 bytes.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(enc.data());
  const uint32_t keyBytes = 8 * v->blockWords;
  for (uint32_t k = 1; k < v->roundKeyCount; k += 2) {
    for (uint32_t j = 0; j < keyBytes; ++j) {
      // For two-word blocks the rotation is 7 bytes: byte 0 of key 1 is byte 7 of key 0. The key
      // counts are odd, so the last key is an even one and has no rotated partner.
      ASSERT_EQ(bytes[k * keyBytes + j], bytes[(k - 1) * keyBytes + (j + 2 * v->blockWords + 3) % keyBytes]);
    }
  }
}

TEST_P(KalynaVariantTest, BlockTransformsTouchOnlyTheBlockAndInvertEachOther) {
  const KalynaVariant* v = variant();
  ASSERT_NE(v, nullptr);
  std::vector<uint64_t> key(v->keyWords, 0x1122334455667788ull);
  std::vector<uint64_t> enc(152), dec(152);
  v->expandKey(StandardEncTables, key.data(), enc.data());
  v->deriveDecryptKeys(enc.data(), dec.data());
  const std::vector<uint64_t> encCopy = enc, decCopy = dec;
  // All-ones words overflow on the addition of K_0 and wrap on the subtraction.
  std::vector<uint64_t> buffer(v->blockWords + 2, kSentinel);
  for (uint32_t i = 1; i <= v->blockWords; ++i) buffer[i] = ~0ull;
  // The block starts at element 1, which leaves one sentinel on either side to catch writes before
  // and after it.
  v->encryptBlock(StandardSBoxSet, StandardEncTables, buffer.data() + 1, enc.data());
  EXPECT_EQ(buffer.front(), kSentinel);
  EXPECT_EQ(buffer.back(), kSentinel);
  EXPECT_NE(buffer[1], ~0ull);
  v->decryptBlock(StandardInvSBoxes, StandardDecTables, buffer.data() + 1, dec.data());
  EXPECT_EQ(buffer.front(), kSentinel);
  EXPECT_EQ(buffer.back(), kSentinel);
  for (uint32_t i = 1; i <= v->blockWords; ++i) EXPECT_EQ(buffer[i], ~0ull);
  EXPECT_EQ(enc, encCopy);
  EXPECT_EQ(dec, decCopy);
}

// ECB round trips over several blocks, with the standard and with a caller's
// S-box set; the caller's set changes the round keys and the ciphertext.
TEST_P(KalynaVariantTest, EcbRoundTripsWithStandardAndCallerSBoxes) {
  const KalynaShape shape = GetParam();
  const std::vector<uint8_t> key = Counting(shape.keyBits / 8, 0x40);
  const std::vector<uint8_t> sBoxes = OtherSBoxes();
  KalynaPtr standard = MakeKeyed(shape, key);
  KalynaPtr own = MakeKeyed(shape, key, sBoxes.data());
  ASSERT_TRUE(standard && own);

  const size_t blockBytes = shape.blockBits / 8;
  std::vector<uint8_t> plain = Counting(5 * blockBytes, 0x99);
  // One block of all ones puts the carry case among ordinary counting blocks.
  std::memset(plain.data() + blockBytes, 0xFF, blockBytes);
  std::vector<uint8_t> viaStandard = plain, viaOwn = plain;
  ASSERT_EQ(1, KalynaEncryptEcb(viaStandard.data(), 5, standard.get()));
  ASSERT_EQ(1, KalynaEncryptEcb(viaOwn.data(), 5, own.get()));
  EXPECT_NE(viaStandard, plain);
  EXPECT_NE(viaOwn, viaStandard);
  ASSERT_EQ(1, KalynaDecryptEcb(viaStandard.data(), 5, standard.get()));
  ASSERT_EQ(1, KalynaDecryptEcb(viaOwn.data(), 5, own.get()));
  EXPECT_EQ(viaStandard, plain);
  EXPECT_EQ(viaOwn, plain);

  const size_t keysBytes = 8 * variant()->roundKeyCount * variant()->blockWords;
  std::vector<uint8_t> standardKeys(keysBytes), ownKeys(keysBytes);
  ASSERT_EQ(1, KalynaGetParam(standard.get(), standardKeys.data(), kKalynaParamEncRoundKeys));
  ASSERT_EQ(1, KalynaGetParam(own.get(), ownKeys.data(), kKalynaParamEncRoundKeys));
  // The keys can differ only if the caller's set is in place before the key is expanded, as a
  // later set leaves existing round keys alone.
  EXPECT_NE(standardKeys, ownKeys);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, KalynaVariantTest, ::testing::ValuesIn(kKalynaShapes),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, hence "128x256" with no slash.
                           return std::to_string(info.param.blockBits) + "x" + std::to_string(info.param.keyBits);
                         });

}  // namespace
