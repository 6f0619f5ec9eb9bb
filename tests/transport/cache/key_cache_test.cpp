// The key cache and the key-pair operations against emulated tokens: every
// value read from the token once, absent keys learnt as cheaply, the states
// absent, present, stale and erased, and the generations of both kinds.
#include "transport/cache/key_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/transport/cache/cache_fixture.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "tools/token-emulator/token_key_pair.h"
#include "transport/cache/key_pairs.h"
#include "transport/commands/key_pair_writes.h"
#include "transport/protocol/parameter_block.h"

namespace cache_test {
namespace {

using token_emulator::ExchangeRecord;
using token_emulator::FaultKind;

constexpr size_t kCurve = 6;

std::vector<uint8_t> CurveBlock() {
  std::vector<uint8_t> block(kParameterBlockSize);
  token_emulator::CurveParameterBlock(kCurve, block.data());
  return block;
}

// The commands of the log, in order.
std::vector<uint8_t> Commands(const std::vector<ExchangeRecord>& log) {
  std::vector<uint8_t> commands;
  for (const ExchangeRecord& record : log) commands.push_back(record.command);
  return commands;
}

class KeyCache : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  }
};

TEST_P(KeyCache, EntriesMoveThroughAbsentPresentStaleAndErased) {
  token_emulator::TokenConfig config = Config();
  config.crypto.signingKey = Bytes(31, 0x29);
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(true);
  ASSERT_NE(connection, nullptr);

  // Absent: one exchange learns it, then memory answers.
  EXPECT_EQ(CachedAgreementParameters(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(CachedAgreementParameters(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(storage.Count(kReadAgreementParameters), 1u);

  // Present: the whole value read once, then copied from memory.
  uint8_t block[kParameterBlockSize];
  ASSERT_EQ(CachedSigningParameters(connection, block), kStatusSuccess);
  ASSERT_EQ(CachedSigningParameters(connection, block), kStatusSuccess);
  EXPECT_EQ(storage.Count(kReadSigningParameters), Chunks(kParameterBlockSize));
  EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof block), CurveBlock());
  uint8_t key[kSigningPublicKeySize];
  uint8_t expected[kAgreementPublicKeySize];
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(kCurve, config.crypto.signingKey.data(),
                                                config.crypto.signingKey.size(), expected));
  ASSERT_EQ(QuerySigningPublicKey(connection, key), kStatusSuccess);
  EXPECT_EQ(std::memcmp(key, expected, sizeof key), 0);
  EXPECT_EQ(storage.Count(kReadSigningPublicKey), Chunks(kSigningPublicKeySize));

  // Stale: the next getter reads again, once.
  ASSERT_EQ(InvalidateSigningPublicKey(connection), kStatusSuccess);
  ASSERT_EQ(QuerySigningPublicKey(connection, key), kStatusSuccess);
  ASSERT_EQ(QuerySigningPublicKey(connection, nullptr), kStatusSuccess);
  EXPECT_EQ(storage.Count(kReadSigningPublicKey), 2 * Chunks(kSigningPublicKeySize));

  // Erased: both signing entries absent from memory, the agreement ones untouched.
  storage.token().ClearLog();
  ASSERT_EQ(DeleteSigningKey(connection), kStatusSuccess);
  EXPECT_EQ(CachedSigningParameters(connection, block), kStatusKeyAbsent);
  EXPECT_EQ(QuerySigningPublicKey(connection, key), kStatusKeyAbsent);
  EXPECT_EQ(CachedAgreementParameters(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(Commands(storage.token().Log()), std::vector<uint8_t>{0x28});
  EXPECT_EQ(storage.token().CountCommand(0x0F), 0u);
}

TEST_P(KeyCache, AnEraseWithAnUnknownOutcomeLeavesThePairStale) {
  token_emulator::TokenConfig config = Config();
  config.crypto.agreementKey = Bytes(31, 0x61);
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(true);
  ASSERT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusSuccess);
  // The token erases the key but its reply is lost.
  storage.token().InjectFault({FaultKind::kDropReply, 0x29, 0, 1, 0});
  EXPECT_EQ(EraseAgreementKey(connection), kStatusSendFailed);
  storage.token().ClearLog();
  EXPECT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(storage.Count(kReadAgreementPublicKey), 1u);
  // A refused erase (an unprotected reply) answers 40; the key stays and is read afresh.
  ASSERT_EQ(GenerateAgreementKeys(connection, CurveBlock().data(), kGenerateAgreementKey),
            kStatusSuccess);
  storage.token().InjectFault({FaultKind::kReplyLevel, 0x29, 0, 1, 0});
  EXPECT_EQ(EraseAgreementKey(connection), kStatusCorruptedRequest);
  storage.token().ClearLog();
  EXPECT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(storage.Count(kReadAgreementPublicKey), 1u);
}

TEST_P(KeyCache, AgreementGenerationRefreshesItsPair) {
  EmulatedStorage& storage = Add(Config());
  TokenConnection* connection = storage.Connect(true);
  EXPECT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusKeyAbsent);
  storage.token().ClearLog();
  const std::vector<uint8_t> block = CurveBlock();
  ASSERT_EQ(GenerateAgreementKeys(connection, block.data(), kGenerateAgreementKey), kStatusSuccess);
  std::vector<uint8_t> expected(Chunks(kParameterBlockSize), 0x25);
  expected.insert(expected.end(), Chunks(kParameterBlockSize), 0x11);
  expected.insert(expected.end(), Chunks(kAgreementPublicKeySize), 0x10);
  EXPECT_EQ(Commands(storage.token().Log()), expected);
  for (size_t i = 0; i < Chunks(kParameterBlockSize); ++i) {
    EXPECT_EQ(storage.token().Log()[i].parameter, kGenerateAgreementKey | i);
  }
  uint8_t read[kParameterBlockSize];
  storage.token().ClearLog();
  ASSERT_EQ(CachedAgreementParameters(connection, read), kStatusSuccess);
  ASSERT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusSuccess);
  EXPECT_EQ(std::vector<uint8_t>(read, read + sizeof read), block);
  EXPECT_TRUE(storage.token().Log().empty());
}

// Version 2 with the agreement option: the older path; version 3: one
// generation. Either way the agreement entries are stale afterwards (the
// token holds a new agreement key of the same pair).
TEST_P(KeyCache, SigningGenerationSequencesOfBothPaths) {
  for (uint8_t version : {2, 3}) {
    SCOPED_TRACE("version " + std::to_string(version));
    EmulatedStorage& storage = Fresh(version);
    TokenConnection* connection = storage.Connect(true);
    EXPECT_EQ(QueryAgreementPublicKey(connection, nullptr), kStatusKeyAbsent);
    storage.token().ClearLog();
    ASSERT_EQ(GenerateSigningKeys(connection, CurveBlock().data(), kGenerateWithAgreementKey),
              kStatusSuccess);

    const std::vector<ExchangeRecord> log = storage.token().Log();
    std::vector<uint8_t> expected(Chunks(kParameterBlockSize), 0x24);
    if (version == 2) {
      expected.insert(expected.end(), Chunks(64), 0x37);
      expected.push_back(0x28);
      expected.insert(expected.end(), Chunks(304), 0x44);
      expected.insert(expected.end(), Chunks(312), 0x45);
    }
    expected.insert(expected.end(), Chunks(kParameterBlockSize), 0x0F);
    expected.insert(expected.end(), Chunks(kSigningPublicKeySize), 0x0E);
    EXPECT_EQ(Commands(log), expected);
    const uint8_t option = version == 2 ? 0xC0 : 0x40;
    for (size_t i = 0; i < Chunks(kParameterBlockSize); ++i) {
      EXPECT_EQ(log[i].parameter, option | i);
    }
    for (const ExchangeRecord& record : log) EXPECT_EQ(record.status, 0) << int(record.command);

    // The agreement key is the signing pair's: read afresh, it starts with the signing key.
    uint8_t signing[kSigningPublicKeySize];
    uint8_t agreement[kAgreementPublicKeySize];
    ASSERT_EQ(QuerySigningPublicKey(connection, signing), kStatusSuccess);
    ASSERT_EQ(QueryAgreementPublicKey(connection, agreement), kStatusSuccess);
    EXPECT_EQ(std::memcmp(signing, agreement, sizeof signing), 0);
    EXPECT_EQ(storage.Count(kReadAgreementPublicKey), Chunks(kAgreementPublicKeySize));
  }
}

// A failure part-way is answered at once; the signing entries are stale, so
// the next getter asks the token what it holds.
TEST_P(KeyCache, AGenerationFailingPartWayStopsAndLeavesThePairStale) {
  token_emulator::TokenConfig config = Config(2);
  config.crypto.signingKey = Bytes(31, 0x29);
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(true);
  ASSERT_EQ(QuerySigningPublicKey(connection, nullptr), kStatusSuccess);
  storage.token().ClearLog();
  storage.token().InjectFault({FaultKind::kForceStatus, 0x44, 0, 1, kStatusWriteFailed});
  EXPECT_EQ(GenerateSigningKeys(connection, CurveBlock().data(), kGenerateWithAgreementKey),
            kStatusWriteFailed);
  EXPECT_EQ(storage.Count(0x45), 0u);
  EXPECT_EQ(storage.Count(kReadSigningParameters), 0u);
  // The older path had erased the signing key before the failed write.
  EXPECT_EQ(QuerySigningPublicKey(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(storage.Count(kReadSigningPublicKey), 1u);
}

// Outside the session, a token held by another session answers sealed under
// a key this connection lacks: the getter logs the token out and reads again.
TEST_P(KeyCache, AGetterOutsideAForeignSessionLogsOutAndReadsAgain) {
  token_emulator::TokenConfig config = Config();
  config.crypto.signingKey = Bytes(31, 0x29);
  EmulatedStorage& storage = Add(config);
  TokenConnection* outside = storage.Connect(false);
  const std::vector<uint8_t> foreign = Bytes(32, 0x90);
  storage.token().OpenSession(foreign.data());
  EXPECT_EQ(CachedSigningParameters(outside, nullptr), kStatusSuccess);
  EXPECT_EQ(storage.Count(kLogout), 1u);
  EXPECT_FALSE(storage.token().SessionOpen());

  // While logged in a 22 is answered: no logout of everyone's session.
  TokenConnection* inside = storage.Connect(true);
  storage.token().InjectFault({FaultKind::kForceStatus, 0x0E, 0, 1, kStatusAlreadyAuthenticated});
  EXPECT_EQ(CachedSigningPublicKey(inside, nullptr), kStatusAlreadyAuthenticated);
  EXPECT_EQ(storage.Count(kLogout), 1u);
  EXPECT_TRUE(storage.token().SessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Generations, KeyCache,
                         ::testing::Values(Generation{token_emulator::Suite::kGost, 13},
                                           Generation{token_emulator::Suite::kDstu, 14}),
                         GenerationName);

}  // namespace
}  // namespace cache_test
