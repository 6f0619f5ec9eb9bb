// Values of the hash: the standard's examples, agreement with the plain model
// over the padding boundaries, split updates, pad-only and S-box sets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "crypto/kalyna/gf_tables.h"
#include "crypto/kupyna/kupyna_context.h"
#include "tests/common/hex.h"
#include "tests/common/test_vectors.h"
#include "tests/kupyna/kupyna_fixture.h"

namespace {

TEST(KupynaHash, PublishedVectors) {
  const std::vector<TestVector> vectors = LoadPublishedVectors("Kupyna");
  ASSERT_GE(vectors.size(), 6u);
  for (const TestVector& vector : vectors) {
    SCOPED_TRACE(vector.Get("variant") + " over " + vector.Get("input_bits") + " bits");
    const uint32_t hashBits = std::stoul(vector.Get("variant").substr(std::strlen("Kupyna-")));
    const uint64_t inputBits = std::stoull(vector.Get("input_bits"));
    const std::vector<uint8_t> input = HexToBytes(vector.Get("input"));
    ASSERT_EQ(8 * input.size(), inputBits);

    // From an odd address: blocks are read at any alignment.
    std::vector<uint8_t> shifted(input.size() + 1);
    std::copy(input.begin(), input.end(), shifted.begin() + 1);
    KupynaPtr context = StartedContext(hashBits);
    ASSERT_EQ(KupynaUpdate(shifted.data() + 1, static_cast<uint32_t>(inputBits), 0, context.get()),
              1);
    EXPECT_EQ(BytesToHex(FinalValue(context.get())), vector.Get("output"));

    const Bits message = BitsFromBytes(input, inputBits);
    EXPECT_EQ(BytesToHex(ModelHash(StandardSBoxSet, hashBits, message)), vector.Get("output"));
  }
}

// Lengths around both padding boundaries (415/416 and 927/928 bits), the block
// sizes and byte boundaries, for sizes on either state; the ignored bits of the
// last byte are ones.
TEST(KupynaHash, AgreesWithModelAcrossPaddingBoundaries) {
  const uint64_t lengths[] = {0,   1,   7,   8,   9,   95,  415,  416,  417, 511,
                              512, 513, 927, 928, 929, 1023, 1024, 1025, 2100};
  const uint32_t sizes[] = {8, 48, 256, 264, 384, 512};
  for (uint64_t length : lengths) {
    const Bits message = RandomBits(length, static_cast<uint32_t>(length));
    for (uint32_t hashBits : sizes) {
      SCOPED_TRACE("n = " + std::to_string(hashBits) + ", " + std::to_string(length) + " bits");
      EXPECT_EQ(HashBits(hashBits, message), ModelHash(StandardSBoxSet, hashBits, message));
    }
  }
}

TEST(KupynaHash, ShortSizesAreTailsOfLongerOnesOnTheSameState) {
  const Bits message = RandomBits(777, 3);
  const std::vector<uint8_t> v256 = HashBits(256, message);
  const std::vector<uint8_t> v512 = HashBits(512, message);
  for (uint32_t hashBits : {8u, 48u, 160u, 248u}) {
    EXPECT_EQ(HashBits(hashBits, message),
              std::vector<uint8_t>(v256.end() - hashBits / 8, v256.end()));
  }
  for (uint32_t hashBits : {264u, 384u, 504u}) {
    EXPECT_EQ(HashBits(hashBits, message),
              std::vector<uint8_t>(v512.end() - hashBits / 8, v512.end()));
  }
}

// Feeds message as pieces of the given lengths, repeated in turn until it is used up.
std::vector<uint8_t> HashInPieces(uint32_t hashBits, const Bits& message,
                                  const std::vector<uint64_t>& pieces) {
  KupynaPtr context = StartedContext(hashBits);
  uint64_t at = 0;
  for (size_t i = 0; at < message.count; ++i) {
    const uint64_t length = std::min(pieces[i % pieces.size()], message.count - at);
    EXPECT_EQ(UpdateBits(context.get(), message.Slice(at, length)), 1);
    at += length;
  }
  return FinalValue(context.get());
}

TEST(KupynaHash, SplitUpdatesGiveTheValueOfOne) {
  const std::vector<std::vector<uint64_t>> patterns = {
      {1},    {7},    {8},       {0, 5, 0, 13}, {3, 509},        {511},
      {512},  {513},  {1023, 2}, {1024},        {1025, 0, 1031}, {3, 509, 1, 1024, 0, 9},
      // A tail that starts inside a byte and reaches into one more word.
      {5, 569}, {5, 571}, {5, 1081}, {5, 1083},
  };
  const Bits message = RandomBits(2600, 11);
  for (uint32_t hashBits : {256u, 512u}) {
    const std::vector<uint8_t> whole = HashBits(hashBits, message);
    for (const std::vector<uint64_t>& pattern : patterns) {
      SCOPED_TRACE("n = " + std::to_string(hashBits) + ", pieces from " +
                   std::to_string(pattern[0]));
      EXPECT_EQ(HashInPieces(hashBits, message, pattern), whole);
    }
  }
}

// Pad-only: each pad closes what was absorbed since the previous one with the
// standard padding (length field: those bits), and the final length field
// counts everything, earlier paddings included.
TEST(KupynaHash, PadOnlyPadsAndKeepsTheHashOpen) {
  constexpr int64_t kPad = -1;
  const std::vector<std::vector<int64_t>> cases = {
      {100, kPad, 200},      {100, kPad, 200, kPad}, {kPad, 8},
      {kPad, kPad},          {500, kPad, kPad, 1100}, {416, kPad, 3, kPad, 415},
      {927, kPad, 929, kPad},
  };
  uint32_t seed = 20;
  for (const std::vector<int64_t>& steps : cases) {
    for (uint32_t hashBits : {256u, 384u}) {
      SCOPED_TRACE("n = " + std::to_string(hashBits) + ", case from " + std::to_string(steps[0]));
      const uint32_t columns = hashBits <= 256 ? 8 : 16;
      KupynaPtr context = StartedContext(hashBits);
      Bits absorbed;
      uint64_t sincePad = 0;
      for (int64_t step : steps) {
        if (step == kPad) {
          ASSERT_EQ(KupynaSetParam(context.get(), nullptr, kKupynaParamPadOnly), 1);
          ModelPad(&absorbed, sincePad, columns);
          sincePad = 0;
        } else {
          const Bits piece = RandomBits(step, ++seed);
          ASSERT_EQ(UpdateBits(context.get(), piece), 1);
          absorbed.Append(piece);
          sincePad += piece.count;
        }
      }
      EXPECT_EQ(FinalValue(context.get()), ModelHash(StandardSBoxSet, hashBits, absorbed));
    }
  }
}

// Code 2 in the middle of a hash starts the length field of the next padding
// from zero too.
TEST(KupynaHash, PadOnlyAfterARestartCountsOnlyTheNewBits) {
  const Bits dropped = RandomBits(700, 40);
  const Bits kept = RandomBits(300, 41);
  KupynaPtr context = StartedContext(256);
  ASSERT_EQ(UpdateBits(context.get(), dropped), 1);
  ASSERT_EQ(SetHashBits(context.get(), 256), 1);
  ASSERT_EQ(UpdateBits(context.get(), kept), 1);
  ASSERT_EQ(KupynaSetParam(context.get(), nullptr, kKupynaParamPadOnly), 1);
  Bits absorbed = kept;
  ModelPad(&absorbed, kept.count, 8);
  EXPECT_EQ(FinalValue(context.get()), ModelHash(StandardSBoxSet, 256, absorbed));
}

struct SBoxSet {
  uint8_t boxes[4][256];
};

SBoxSet RandomSBoxes(uint32_t seed) {
  std::mt19937 random(seed);
  SBoxSet set;
  for (auto& box : set.boxes) {
    for (uint8_t& entry : box) entry = static_cast<uint8_t>(random());
  }
  return set;
}

// Any 1,024 bytes are taken (these are not permutations); the context hashes
// with its own tables and leaves a standard context alone.
TEST(KupynaSBoxes, CallersSetHashesWithItsOwnTables) {
  const SBoxSet custom = RandomSBoxes(5);
  const SBoxSet zeros{};
  const Bits message = RandomBits(1500, 6);
  for (const SBoxSet* set : {&custom, &zeros}) {
    for (uint32_t hashBits : {256u, 512u}) {
      KupynaPtr standard = StartedContext(hashBits);
      KupynaPtr own(KupynaNew());
      ASSERT_EQ(KupynaSetParam(own.get(), set->boxes, kKupynaParamSBoxes), 1);
      ASSERT_EQ(SetHashBits(own.get(), hashBits), 1);
      ASSERT_EQ(UpdateBits(own.get(), message), 1);
      ASSERT_EQ(UpdateBits(standard.get(), message), 1);
      EXPECT_EQ(FinalValue(own.get()), ModelHash(set->boxes, hashBits, message));
      EXPECT_EQ(FinalValue(standard.get()), ModelHash(StandardSBoxSet, hashBits, message));
    }
  }
}

TEST(KupynaSBoxes, StandardSetRebuildsTheStandardTables) {
  KupynaPtr context(KupynaNew());
  const SBoxSet custom = RandomSBoxes(8);
  ASSERT_EQ(KupynaSetParam(context.get(), custom.boxes, kKupynaParamSBoxes), 1);
  ASSERT_EQ(KupynaSetParam(context.get(), StandardSBoxSet, kKupynaParamSBoxes), 1);
  EXPECT_EQ(std::memcmp(context->lookupTables, StandardEncTables, sizeof(StandardEncTables)), 0);
  EXPECT_EQ(std::memcmp(context->sBoxes, StandardSBoxSet, sizeof(StandardSBoxSet)), 0);
}

// A set given in the middle of a hash serves the compressions after it: the
// blocks already compressed stay, the buffered bits are compressed under it.
TEST(KupynaSBoxes, SetGivenMidHashServesTheLaterBlocks) {
  const SBoxSet custom = RandomSBoxes(9);
  const Bits message = RandomBits(2500, 10);
  for (uint32_t hashBits : {256u, 512u}) {
    const uint64_t blockBits = hashBits <= 256 ? 512 : 1024;
    KupynaPtr context = StartedContext(hashBits);
    ASSERT_EQ(UpdateBits(context.get(), message.Slice(0, blockBits + 100)), 1);
    ASSERT_EQ(KupynaSetParam(context.get(), custom.boxes, kKupynaParamSBoxes), 1);
    ASSERT_EQ(UpdateBits(context.get(), message.Slice(blockBits + 100, 2400 - blockBits)), 1);
    EXPECT_EQ(FinalValue(context.get()),
              ModelHash(StandardSBoxSet, hashBits, message, 1, custom.boxes));
  }
}

}  // namespace
