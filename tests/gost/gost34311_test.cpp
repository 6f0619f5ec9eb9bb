/*
 * Checks the hash as a whole, its step, mixing and checksum functions, and the states its context
 * goes through. A hash is made by setting the table and a start vector, adding input in pieces,
 * finishing and reading; once finished, the context refuses input until the value is read. Chain
 * rebuilds an expected hash from single steps over message, length and checksum blocks, which
 * tests the padding and the ending apart from the step itself. Published vectors test both
 * together.
 */
#include "crypto/gost/gost34311.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "tests/common/hex.h"
#include "tests/common/test_vectors.h"

namespace {

using Block = std::array<uint8_t, 32>;

// Repeatable test bytes. With seed 2 the byte at index 32 is 2 + 29 * 32 + 1 = 931, which is 0xA3
// modulo 256.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 29 * i + (i >> 5));
  return bytes;
}

// Cuts at 32 bytes and completes shorter input with zeros: 3 bytes are followed by 29 zero bytes,
// and of 33 bytes the last is dropped.
Block ToBlock(const std::vector<uint8_t>& bytes) {
  Block block = {};
  std::memcpy(block.data(), bytes.data(), std::min(bytes.size(), block.size()));
  return block;
}

// Takes the length in bits, lowest byte first: 33 bytes are 264 bits, stored as 08 01 and 30 zero
// bytes.
Block LengthBlock(uint64_t bits) {
  Block block = {};
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(bits >> (8 * i));
  return block;
}

class Gost34311Hash : public ::testing::Test {
 protected:
  // Leaves the context ready for input, with the default table set and the start vector zero,
  // which is what a null value asks for.
  void SetUp() override {
    context_ = new Gost34311Context();
    ASSERT_EQ(Gost34311SetParam(context_, DefaultDKE, kGost34311ParamDke), 1);
    ASSERT_EQ(Gost34311SetParam(context_, nullptr, kGost34311ParamHash), 1);
  }
  // The wipe has to come before the delete, after which the memory may no longer be touched.
  void TearDown() override {
    SecureWipe(context_, sizeof *context_);
    delete context_;
  }

  // Start, one update per piece, finish, read.
  std::string Hash(const std::vector<uint8_t>& message, const std::vector<size_t>& pieces, const void* start = nullptr) {
    // A fresh start lets a test call this repeatedly on one context. EXPECT is used throughout
    // because ASSERT needs a function that returns void.
    EXPECT_EQ(Gost34311SetParam(context_, start, kGost34311ParamHash), 1);
    size_t offset = 0;
    // An empty list makes no update at all, whereas {0} makes one of 0 bytes.
    for (size_t piece : pieces) {
      EXPECT_EQ(Gost34311Update(message.data() + offset, static_cast<uint32_t>(piece), context_), 1);
      offset += piece;
    }
    // Catches a list of pieces that does not add up to the message.
    EXPECT_EQ(offset, message.size());
    EXPECT_EQ(Gost34311Final(context_), 1);
    Block out = {};
    // The read also clears the finished mark, without which the next call's updates would be
    // refused.
    EXPECT_EQ(Gost34311GetParam(context_, out.data(), kGost34311ParamHash), 1);
    return BytesToHex(out.data(), out.size());
  }

  // The chaining value after the step function over the given blocks, from H.
  std::string Chain(Block h, const std::vector<Block>& blocks) {
    // A context apart from context_ keeps the hash under test undisturbed. Only the tables are
    // filled in, because the caller supplies the length and checksum as ready blocks.
    Gost34311Context* steps = new Gost34311Context();
    Gost28147ExpandSBox(DefaultDKE, steps->roundTables);
    // The step replaces h in place; h is a parameter taken by value, so the caller's start block
    // stays as it was.
    for (const Block& m : blocks) Gost34311Step(h.data(), m.data(), steps);
    SecureWipe(steps, sizeof *steps);
    delete steps;
    return BytesToHex(h.data(), h.size());
  }

  Gost34311Context* context_ = nullptr;
};

TEST(Gost34311Vectors, PublishedHashVectors) {
  std::vector<TestVector> vectors = LoadPublishedVectors("GOST R 34.11-94 (= GOST 34.311-95)");
  // The vectors are listed under two names, so the minimum below applies to both lists together.
  std::vector<TestVector> ours = LoadPublishedVectors("GOST 34.311-95");
  vectors.insert(vectors.end(), ours.begin(), ours.end());
  ASSERT_GE(vectors.size(), 3u);
  for (const TestVector& v : vectors) {
    SCOPED_TRACE(v.Get("input_ascii"));
    std::vector<uint8_t> dke = HexToBytes(v.Get("dke")), message = HexToBytes(v.Get("input"));
    auto* context = new Gost34311Context();
    ASSERT_EQ(Gost34311SetParam(context, dke.data(), kGost34311ParamDke), 1);
    ASSERT_EQ(Gost34311SetParam(context, nullptr, kGost34311ParamHash), 1);
    ASSERT_EQ(Gost34311Update(message.data(), static_cast<uint32_t>(message.size()), context), 1);
    ASSERT_EQ(Gost34311Final(context), 1);
    uint8_t out[32] = {};
    ASSERT_EQ(Gost34311GetParam(context, out, kGost34311ParamHash), 1);
    EXPECT_EQ(BytesToHex(out, 32), v.Get("output"));
    SecureWipe(context, sizeof *context);
    delete context;
  }
}

// The block structure of whole hashes, expressed as chains of step-function
// applications: message blocks, then the length block, then the checksum.
TEST_F(Gost34311Hash, MessagesHashAsTheirBlockChains) {
  const Block zero = {};
  const std::vector<uint8_t> m32 = Pattern(32, 1), m33 = Pattern(33, 2);
  Block m33second = {};
  m33second[0] = m33[32];
  // The checksum is the sum of the zero-completed blocks modulo 2^256. ToBlock keeps only the
  // first 32 bytes here, and AddSum then adds the second block in place.
  Block m33sum = ToBlock(m33);
  Gost34311AddSum(m33sum.data(), m33second.data());
  const Block start = ToBlock(Pattern(32, 200));

  // 32 bytes: no zero block; the checksum equals the message.
  EXPECT_EQ(Hash(m32, {32}), Chain(zero, {ToBlock(m32), LengthBlock(256), ToBlock(m32)}));
  // 33 bytes: the second block is byte 32 followed by 31 zero bytes.
  EXPECT_EQ(Hash(m33, {33}), Chain(zero, {ToBlock(m33), m33second, LengthBlock(264), m33sum}));
  // A start vector other than zero starts the chain.
  EXPECT_EQ(Hash(m32, {32}, start.data()), Chain(start, {ToBlock(m32), LengthBlock(256), ToBlock(m32)}));
  // No value and 32 zero bytes are the same start.
  EXPECT_EQ(Hash(m33, {33}, zero.data()), Hash(m33, {33}));
}

// The system hashes the empty password with an update of 0 bytes: three
// applications of f. Leaving the update out gives two, and another value.
TEST_F(Gost34311Hash, EmptyMessageWithAndWithoutTheEmptyUpdate) {
  const Block zero = {};
  const std::string withUpdate = Hash({}, {0});
  const std::string withoutUpdate = Hash({}, {});
  // Message, length and checksum blocks are zero alike, so only the number of steps tells the two
  // hashes apart.
  EXPECT_EQ(withUpdate, Chain(zero, {zero, zero, zero}));
  EXPECT_EQ(withoutUpdate, Chain(zero, {zero, zero}));
  EXPECT_NE(withUpdate, withoutUpdate);
}

TEST_F(Gost34311Hash, EmptyUpdateWithBytesPendingAddsNothing) {
  const std::vector<uint8_t> message = Pattern(40, 9);
  // The empty update arrives after 5 bytes. Handling it like the empty message, with a block of
  // its own, would change the hash.
  EXPECT_EQ(Hash(message, {5, 0, 35}), Hash(message, {40}));
  // Here the empty updates come 3 and 8 bytes past a block boundary, the second one right before
  // the final step.
  EXPECT_EQ(Hash(message, {35, 0, 5, 0}), Hash(message, {40}));
}

// The password chain starts each hash on the same context with code 2: what
// the previous hash left in the block buffer must not reach the next one.
TEST_F(Gost34311Hash, NewStartForgetsThePreviousTail) {
  const Block zero = {};
  const std::vector<uint8_t> earlier = Pattern(45, 5), later = Pattern(3, 6);
  const Block laterBlock = ToBlock(later);
  Hash(earlier, {45});  // leaves 13 bytes in the block buffer
  EXPECT_EQ(Hash({}, {0}), Chain(zero, {zero, zero, zero}));
  Hash(earlier, {45});
  // Three bytes are 24 bits. Bytes 3 to 12 of the block are where the old tail would show if zeros
  // did not replace it.
  EXPECT_EQ(Hash(later, {3}), Chain(zero, {laterBlock, LengthBlock(24), laterBlock}));
}

TEST_F(Gost34311Hash, SplitUpdatesGiveTheWholeMessageHash) {
  const std::vector<uint8_t> message = Pattern(100, 7);
  const std::string whole = Hash(message, {100});
  // The pieces stop short of, meet and pass the 32-byte boundary: 5 and 27 fill a block exactly
  // over two updates, while 33 overruns one by a byte.
  const std::vector<std::vector<size_t>> splits = {
      {1, 99}, {31, 69}, {32, 68}, {33, 67}, {1, 31, 68}, {5, 27, 31, 1, 36}, {64, 36}, {10, 10, 10, 10, 60},
  };
  for (const std::vector<size_t>& split : splits) {
    EXPECT_EQ(Hash(message, split), whole) << ::testing::PrintToString(split);
  }
  // One hundred updates of one byte, so blocks are filled purely from buffered input.
  std::vector<size_t> bytes(100, 1);
  EXPECT_EQ(Hash(message, bytes), whole);
}

TEST_F(Gost34311Hash, FinishedHashRefusesInputUntilRead) {
  const std::vector<uint8_t> message = Pattern(20, 3);
  ASSERT_EQ(Gost34311Update(message.data(), 20, context_), 1);
  ASSERT_EQ(Gost34311Final(context_), 1);
  // Copied straight from the context, because GetParam would end the finished state being tested.
  const Block value = ToBlock(std::vector<uint8_t>(context_->hashValue, context_->hashValue + 32));

  EXPECT_EQ(Gost34311Update(message.data(), 20, context_), 0);
  // An update of 0 bytes is refused like one with data.
  EXPECT_EQ(Gost34311Update(message.data(), 0, context_), 0);
  EXPECT_EQ(Gost34311Final(context_), 0);
  EXPECT_EQ(BytesToHex(context_->hashValue, 32), BytesToHex(value.data(), 32));

  Block out = {};
  EXPECT_EQ(Gost34311GetParam(context_, out.data(), kGost34311ParamHash), 1);
  EXPECT_EQ(out, value);
  Block again = {0xEE};
  EXPECT_EQ(Gost34311GetParam(context_, again.data(), kGost34311ParamHash), 0);
  EXPECT_EQ(again[0], 0xEE);
}

// A new table and a new start between the final step and the read reset the
// value but not the mark: input stays refused and the read returns the start
// vector.
TEST_F(Gost34311Hash, RestartBeforeReadKeepsTheFinishedMark) {
  const std::vector<uint8_t> message = Pattern(20, 4);
  const Block start = ToBlock(Pattern(32, 77));
  ASSERT_EQ(Gost34311Update(message.data(), 20, context_), 1);
  ASSERT_EQ(Gost34311Final(context_), 1);
  ASSERT_EQ(Gost34311SetParam(context_, DefaultDKE, kGost34311ParamDke), 1);
  // Both calls report success, so a caller learns of the unread hash only from the refused update
  // that follows.
  ASSERT_EQ(Gost34311SetParam(context_, start.data(), kGost34311ParamHash), 1);
  EXPECT_EQ(Gost34311Update(message.data(), 20, context_), 0);
  EXPECT_EQ(Gost34311Final(context_), 0);
  Block out = {};
  EXPECT_EQ(Gost34311GetParam(context_, out.data(), kGost34311ParamHash), 1);
  EXPECT_EQ(out, start);
}

TEST(Gost34311Context, RefusalsChangeNothing) {
  auto* context = new Gost34311Context();
  // Snapshot of a context with no table, compared byte for byte after the refused calls.
  const Gost34311Context before = *context;
  uint8_t data[32] = {1};
  EXPECT_EQ(Gost34311Update(data, 32, context), 0);  // no table yet
  EXPECT_EQ(Gost34311Update(data, 0, context), 0);
  EXPECT_EQ(Gost34311Final(context), 0);
  EXPECT_EQ(Gost34311GetParam(context, data, kGost34311ParamHash), 0);  // not finished
  for (uint32_t code : {0u, 3u, 4u, 0xFFFFFFFFu}) {
    // The value passed is a valid table, so the code alone can be the reason for the refusal.
    EXPECT_EQ(Gost34311SetParam(context, DefaultDKE, code), 0) << code;
    EXPECT_EQ(Gost34311GetParam(context, data, code), 0) << code;
  }
  EXPECT_EQ(std::memcmp(context, &before, sizeof before), 0);
  EXPECT_EQ(data[0], 1);
  delete context;
}

// The output stage against psi applied one shift at a time.
TEST(Gost34311Steps, MixEqualsPsiPowers) {
  // Shifts the sixteen words down by one place and puts the XOR of words 0, 1, 2, 3, 12 and 15 on
  // top. If only w[0] is 1, one shift leaves only w[15] set to 1. The array is taken by value, so
  // the argument is not changed.
  auto psi = [](std::array<uint16_t, 16> w, int times) {
    for (int n = 0; n < times; ++n) {
      uint16_t next = static_cast<uint16_t>(w[0] ^ w[1] ^ w[2] ^ w[3] ^ w[12] ^ w[15]);
      for (int i = 0; i < 15; ++i) w[i] = w[i + 1];
      w[15] = next;
    }
    return w;
  };
  // Reads the bytes as little-endian 16-bit words, so 01 02 gives 0x0201.
  auto words = [](const uint8_t* b) {
    std::array<uint16_t, 16> w;
    for (int i = 0; i < 16; ++i) w[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    return w;
  };
  const std::vector<uint8_t> h = Pattern(32, 1), m = Pattern(32, 2), s = Pattern(32, 3);
  // The expected value takes 12 shifts of s, an XOR with m, one shift, an XOR with h and 61 more
  // shifts. The order matters, because each shift also moves what was added before it.
  std::array<uint16_t, 16> expected = psi(words(s.data()), 12);
  for (int i = 0; i < 16; ++i) expected[i] ^= words(m.data())[i];
  expected = psi(expected, 1);
  for (int i = 0; i < 16; ++i) expected[i] ^= words(h.data())[i];
  expected = psi(expected, 61);

  auto* context = new Gost34311Context();
  // Mix takes s from the scratch area and not as an argument, so it has to be put there before the
  // call.
  std::memcpy(context->stepScratch.s, s.data(), 32);
  Block hash = ToBlock(h);
  // The hash block is input and output at once: it goes in as h and comes back as the mixed
  // result.
  Gost34311Mix(hash.data(), m.data(), context);
  EXPECT_EQ(words(hash.data()), expected);
  delete context;
}

// Numbers are written lowest byte first. The cases run a carry through the whole value and out of
// the top, carry from the first 32-bit word into the second, drop an overflow of the top byte, and
// carry at byte after byte: 01 + ff gives 00 carry 1, then 02 + fe + 1 gives 01 carry 1.
TEST(Gost34311Steps, AddSumCarriesAcrossAllWords) {
  struct Case {
    const char *a, *b, *sum;
  } const cases[] = {
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "0100000000000000000000000000000000000000000000000000000000000000",
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"ffffffff00000000000000000000000000000000000000000000000000000000",
       "0100000000000000000000000000000000000000000000000000000000000000",
       "0000000001000000000000000000000000000000000000000000000000000000"},
      {"0000000000000000000000000000000000000000000000000000000000000080",
       "0000000000000000000000000000000000000000000000000000000000000080",
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
       "fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0efeeedecebeae9e8e7e6e5e4e3e2e1e0",
       "0001010101010101010101010101010101010101010101010101010101010101"},
  };
  for (const Case& c : cases) {
    Block a = ToBlock(HexToBytes(c.a));
    const Block b = ToBlock(HexToBytes(c.b));
    // The first argument receives the sum, so only a is compared afterwards.
    Gost34311AddSum(a.data(), b.data());
    EXPECT_EQ(BytesToHex(a.data(), 32), c.sum) << c.a << " + " << c.b;
  }
}

}  // namespace
