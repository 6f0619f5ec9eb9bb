// Protection of command blocks in both suites: what the MAC covers, what is
// enciphered, the levels, and what a failed check leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "tests/common/hex.h"
#include "tests/common/test_vectors.h"
#include "transport/channel/block_protection.h"
#include "transport/protocol/token_status.h"

namespace {

struct Suite {
  const char* name;
  uint32_t flags;
  size_t size;
  size_t macOffset;
  size_t macSize;
};

constexpr Suite kGost{"gost", 0, 64, 60, 4};
constexpr Suite kDstu{"dstu", kDstuSuiteFlag, 76, 68, 8};
constexpr Suite kSuites[] = {kGost, kDstu};

std::vector<uint8_t> Key(uint8_t seed = 0x51) {
  std::vector<uint8_t> key(kProtectionKeySize);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(seed + 13 * i);
  return key;
}

// A block with a recognisable header and data and an empty MAC field.
SecureBlock Plain(const Suite& suite, uint8_t direction) {
  SecureBlock block;
  std::memset(block.bytes, 0, sizeof(block.bytes));
  block.bytes[0] = direction;
  block.bytes[1] = 0x46;
  block.bytes[3] = 0x07;
  for (size_t i = kBlockHeaderSize; i < suite.macOffset; ++i) {
    block.bytes[i] = static_cast<uint8_t>(0xC3 ^ (5 * i));
  }
  return block;
}

bool SameData(const SecureBlock& a, const SecureBlock& b, const Suite& suite) {
  return std::memcmp(a.bytes + kBlockHeaderSize, b.bytes + kBlockHeaderSize,
                     suite.macOffset - kBlockHeaderSize) == 0;
}

bool MacIsZero(const SecureBlock& block, const Suite& suite) {
  for (size_t i = suite.macOffset; i < suite.size; ++i) {
    if (block.bytes[i] != 0) return false;
  }
  return true;
}

TEST(BlockProtection, RoundTripsAtEachLevel) {
  const std::vector<uint8_t> key = Key();
  for (const Suite& suite : kSuites) {
    for (uint8_t level : {kLevelNone, kLevelMac, kLevelMacAndEncryption}) {
      SCOPED_TRACE(testing::Message() << suite.name << " level " << int(level));
      // The token protects its reply with direction 2, as the host then sees it.
      const SecureBlock plain = Plain(suite, kDirectionReply);
      SecureBlock block = plain;
      ASSERT_EQ(ProtectBlock(suite.flags, &block, level, key.data()), kStatusSuccess);

      EXPECT_EQ(block.bytes[2], level);
      EXPECT_EQ(0, std::memcmp(block.bytes, plain.bytes, 2));
      EXPECT_EQ(block.bytes[3], plain.bytes[3]);
      EXPECT_EQ(SameData(block, plain, suite), level != kLevelMacAndEncryption);
      EXPECT_EQ(MacIsZero(block, suite), level == kLevelNone);
      if (level == kLevelNone) {
        SecureBlock expected = plain;
        expected.bytes[2] = kLevelNone;
        EXPECT_EQ(0, std::memcmp(block.bytes, expected.bytes, sizeof(block.bytes)));
      }

      const SecureBlock sent = block;
      ASSERT_EQ(VerifyBlock(suite.flags, key.data(), &block), kStatusSuccess);
      EXPECT_TRUE(SameData(block, plain, suite));
      if (level == kLevelNone) {
        EXPECT_EQ(0, std::memcmp(block.bytes, sent.bytes, sizeof(block.bytes)));
      }
      // The GOST verifier leaves the MAC field zero; the DSTU one leaves it be.
      if (suite.flags == kGost.flags) {
        EXPECT_TRUE(MacIsZero(block, suite));
      }
    }
  }
}

// Every byte that the MAC or the encryption covers makes the check fail when
// it changes on the way; the DSTU header is covered by neither.
TEST(BlockProtection, ChangedByteFailsWhereTheMacCoversIt) {
  const std::vector<uint8_t> key = Key();
  for (const Suite& suite : kSuites) {
    SecureBlock sealed = Plain(suite, kDirectionReply);
    ASSERT_EQ(ProtectBlock(suite.flags, &sealed, kLevelMacAndEncryption, key.data()),
              kStatusSuccess);
    for (size_t i = 0; i < suite.size; ++i) {
      SCOPED_TRACE(testing::Message() << suite.name << " byte " << i);
      SecureBlock block = sealed;
      block.bytes[i] ^= 0x01;  // byte 2 becomes level 3
      const bool covered = suite.flags == kGost.flags || i == 2 || i >= kBlockHeaderSize;
      EXPECT_EQ(VerifyBlock(suite.flags, key.data(), &block),
                covered ? kStatusCorruptedRequest : kStatusSuccess);
    }
  }
}

// A request is protected with direction 1 and the reply with direction 2:
// the same bytes under the other direction do not verify.
TEST(BlockProtection, GostMacTakesTheDirectionByteAsItStands) {
  const std::vector<uint8_t> key = Key();
  SecureBlock request = Plain(kGost, kDirectionRequest);
  ProtectBlockGost(&request, kLevelMacAndEncryption, key.data());
  SecureBlock asReply = request;
  asReply.bytes[0] = kDirectionReply;
  EXPECT_EQ(VerifyBlockGost(key.data(), &asReply), kStatusCorruptedRequest);
  EXPECT_EQ(VerifyBlockGost(key.data(), &request), kStatusSuccess);

  // The stored value is the MAC-32 of all 64 bytes with the MAC field zero.
  SecureBlock plain = Plain(kGost, kDirectionReply);
  plain.bytes[2] = kLevelMac;
  SecureBlock block = plain;
  ProtectBlockGost(&block, kLevelMac, key.data());
  Gost28147Context context = {};
  ASSERT_EQ(1, Gost28147SetParam(&context, DefaultDKE, kGost28147ParamDke));
  ASSERT_EQ(1, Gost28147SetParam(&context, key.data(), kGost28147ParamKey));
  ASSERT_EQ(1, Gost28147Mac(plain.bytes, kGostBlockSize, &context));
  uint8_t mac[4];
  ASSERT_EQ(1, Gost28147GetParam(&context, mac, kGost28147ParamMac));
  SecureWipe(&context, sizeof(context));
  EXPECT_EQ(0, std::memcmp(block.gost.mac, mac, sizeof(mac)));
}

// The stored value is the first 8 bytes of the full 256-bit MAC of the data.
TEST(BlockProtection, DstuMacIsTheDataMacCutToEightBytes) {
  const std::vector<uint8_t> key = Key();
  SecureBlock block = Plain(kDstu, kDirectionRequest);
  ASSERT_EQ(ProtectBlockDstu(&block, key.data(), kLevelMac), kStatusSuccess);

  KalynaContext* context = KalynaNew();
  ASSERT_NE(context, nullptr);
  const uint32_t bits = 256;
  ASSERT_EQ(1, KalynaSetParam(context, &bits, kKalynaParamBlockBits));
  ASSERT_EQ(1, KalynaSetParam(context, &bits, kKalynaParamKeyBits));
  ASSERT_EQ(1, KalynaSetParam(context, key.data(), kKalynaParamKey));
  ASSERT_EQ(1, KalynaMac(block.dstu.data, 512, context));
  ASSERT_EQ(1, KalynaSetParam(context, &bits, kKalynaParamMacBits));
  uint8_t mac[32];
  ASSERT_EQ(1, KalynaGetParam(context, mac, kKalynaParamMac));
  KalynaFree(context);
  EXPECT_EQ(0, std::memcmp(block.dstu.mac, mac, 8));
}

TEST(BlockProtection, FailedCheckLeavesTheDataDeciphered) {
  const std::vector<uint8_t> key = Key();
  for (const Suite& suite : kSuites) {
    for (size_t wrong : {suite.macOffset, suite.size - 1}) {
      SCOPED_TRACE(testing::Message() << suite.name << " byte " << wrong);
      const SecureBlock plain = Plain(suite, kDirectionReply);
      SecureBlock block = plain;
      ASSERT_EQ(ProtectBlock(suite.flags, &block, kLevelMacAndEncryption, key.data()),
                kStatusSuccess);
      block.bytes[wrong] ^= 0x80;
      EXPECT_EQ(VerifyBlock(suite.flags, key.data(), &block), kStatusCorruptedRequest);
      EXPECT_TRUE(SameData(block, plain, suite));
    }
  }
}

TEST(BlockProtection, OtherKeyFails) {
  for (const Suite& suite : kSuites) {
    for (uint8_t level : {kLevelMac, kLevelMacAndEncryption}) {
      SCOPED_TRACE(testing::Message() << suite.name << " level " << int(level));
      SecureBlock block = Plain(suite, kDirectionReply);
      ASSERT_EQ(ProtectBlock(suite.flags, &block, level, Key(1).data()), kStatusSuccess);
      EXPECT_EQ(VerifyBlock(suite.flags, Key(2).data(), &block), kStatusCorruptedRequest);
    }
  }
}

// A reply above level 2 is refused before anything is computed.
TEST(BlockProtection, LevelOutOfRangeIsRefusedUntouched) {
  const std::vector<uint8_t> key = Key();
  for (const Suite& suite : kSuites) {
    for (uint8_t level : {uint8_t{3}, uint8_t{0xFF}}) {
      SCOPED_TRACE(testing::Message() << suite.name << " level " << int(level));
      SecureBlock block = Plain(suite, kDirectionReply);
      block.bytes[2] = level;
      std::memset(block.bytes + suite.macOffset, 0xA5, suite.macSize);
      const SecureBlock received = block;
      EXPECT_EQ(VerifyBlock(suite.flags, key.data(), &block), kStatusCorruptedRequest);
      EXPECT_EQ(0, std::memcmp(block.bytes, received.bytes, sizeof(block.bytes)));
    }
  }
}

// Protecting at a level the token does not know: the GOST suite only sets
// the level byte, the DSTU suite adds the MAC but enciphers nothing.
TEST(BlockProtection, UnknownLevelIsNeverEnciphered) {
  const std::vector<uint8_t> key = Key();
  const SecureBlock gostPlain = Plain(kGost, kDirectionRequest);
  SecureBlock gost = gostPlain;
  ProtectBlockGost(&gost, 3, key.data());
  SecureBlock expected = gostPlain;
  expected.bytes[2] = 3;
  EXPECT_EQ(0, std::memcmp(gost.bytes, expected.bytes, sizeof(gost.bytes)));

  const SecureBlock dstuPlain = Plain(kDstu, kDirectionRequest);
  SecureBlock dstu = dstuPlain;
  ASSERT_EQ(ProtectBlockDstu(&dstu, key.data(), 3), kStatusSuccess);
  EXPECT_EQ(dstu.bytes[2], 3);
  EXPECT_TRUE(SameData(dstu, dstuPlain, kDstu));
  EXPECT_FALSE(MacIsZero(dstu, kDstu));
}

// Known answers computed by an implementation written apart from this
// project's primitives (the emulator shares them, so it cannot catch a fault
// in one): both suites, levels 0 to 2, both directions.
TEST(BlockProtection, MatchesIndependentlyComputedBlocks) {
  const std::vector<ProtectedBlockCase> cases = LoadProtectedBlocks();
  std::set<std::string> seen;
  for (const ProtectedBlockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.suite << " level " << c.level << " direction "
                                    << c.direction);
    ASSERT_TRUE(c.suite == kGost.name || c.suite == kDstu.name);
    const Suite& suite = c.suite == kGost.name ? kGost : kDstu;
    ASSERT_EQ(c.key.size(), kProtectionKeySize);
    ASSERT_EQ(c.plain.size(), suite.size);
    ASSERT_EQ(c.sealed.size(), suite.size);
    ASSERT_EQ(c.plain[0], c.direction);
    ASSERT_EQ(c.plain[2], c.level);
    seen.insert(c.suite + " " + std::to_string(c.level) + " " + std::to_string(c.direction));

    SecureBlock block = {};
    std::memcpy(block.bytes, c.plain.data(), suite.size);
    ASSERT_EQ(ProtectBlock(suite.flags, &block, static_cast<uint8_t>(c.level), c.key.data()),
              kStatusSuccess);
    EXPECT_EQ(BytesToHex(block.bytes, suite.size), BytesToHex(c.sealed));

    SecureBlock received = {};
    std::memcpy(received.bytes, c.sealed.data(), suite.size);
    ASSERT_EQ(VerifyBlock(suite.flags, c.key.data(), &received), kStatusSuccess);
    // The GOST check leaves the MAC field zero, so the plain block comes back
    // whole; the DSTU check leaves the MAC where it was.
    const size_t compared = suite.flags == kGost.flags ? suite.size : suite.macOffset;
    EXPECT_EQ(BytesToHex(received.bytes, compared), BytesToHex(c.plain.data(), compared));
  }
  for (const char* name : {kGost.name, kDstu.name}) {
    for (const char* levelAndDirection : {"1 1", "2 1", "1 2", "2 2"}) {
      EXPECT_EQ(seen.count(std::string(name) + " " + levelAndDirection), 1u)
          << name << " " << levelAndDirection;
    }
    EXPECT_TRUE(seen.count(std::string(name) + " 0 1") + seen.count(std::string(name) + " 0 2"))
        << name << " level 0";
  }
}

}  // namespace
