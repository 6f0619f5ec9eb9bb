// The crypto commands end to end against emulated tokens behind the
// in-process PC/SC service: real signatures and key agreement on the token's
// curve, the transform in both unit sizes, values, key material and samples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/token_wire_codes.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "tests/transport/commands/scripted_session_token.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "transport/link/busy_pause.h"
#include "transport/protocol/secure_block.h"
#include "transport/commands/token_key_material.h"
#include "transport/commands/token_random.h"
#include "transport/link/token_reader.h"
#include "transport/commands/token_agreement.h"
#include "transport/commands/token_sign.h"
#include "transport/protocol/token_status.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_values.h"

namespace {

using crypto_test::Pattern;
using token_emulator::EmulatedToken;
using token_emulator::Suite;
using token_emulator::TokenConfig;


// Private keys on the default curve (257 bits, n below 2^256).
const std::vector<uint8_t> kSigningKey = Pattern(31, 0x29);
// At 31 bytes these keys have at most 248 bits, so they stay below n whatever the pattern gives.
// They differ so that the two tokens of an agreement are distinct peers.
const std::vector<uint8_t> kKeyA = Pattern(31, 0x61);
const std::vector<uint8_t> kKeyB = Pattern(31, 0x83);

// A version of 0 leaves the choice to Add, which also sets the suite again from the test
// parameter. There is no agreement key here; a test that needs one sets it.
TokenConfig Config(Suite suite, uint8_t version) {
  TokenConfig config;
  config.suite = suite;
  config.version = version;
  config.crypto.signingKey = kSigningKey;
  config.crypto.keyMaterial = Pattern(64, 0x3C);
  return config;
}

// Emulated tokens in readers of their own, each with a connection that
// shares the token's session.
class EmulatedCrypto : public ::testing::TestWithParam<Suite> {
 protected:
  // Runs before the fixture's members are destroyed, so the connections close while the service,
  // cards and tokens still exist.
  void TearDown() override {
    for (TokenConnection* connection : connections_) CloseConnection(connection);
  }

  // Puts a new token in a new reader and opens a connection to it. No login or identification
  // runs: suite flags, version and session key are written into the connection directly and must
  // match what the token was given.
  TokenConnection* Add(TokenConfig config, bool session = true) {
    // Only 0 is replaced. An explicit version, such as 9 for the repeat test, is kept in both
    // suites.
    if (config.version == 0) config.version = GetParam() == Suite::kDstu ? 14 : 13;
    config.suite = GetParam();
    tokens_.push_back(std::make_unique<EmulatedToken>(config));
    // Tokens and cards are held by pointer, so they stay at their addresses when a second Add
    // makes the vectors grow.
    cards_.push_back(std::make_unique<fake_pcsc::EmulatedCard>(*tokens_.back()));
    pcsc_.AddReader("ZVT V.Tok Nerit-1C emulated " + std::to_string(tokens_.size()),
                    cards_.back().get());
    // The number of connections serves as the reader index, which holds because each call adds
    // exactly one reader and one connection.
    TokenConnection* connection = OpenReaderContext(static_cast<uint32_t>(connections_.size()));
    EXPECT_NE(connection, nullptr);
    connection->flags = GetParam() == Suite::kDstu ? kDstuSuiteFlag : 0;
    connection->version = config.version;
    if (session) {
      // Taken after the token was added, so the seed is 0x11 for the first token and 0x22 for the
      // second, and their session keys differ.
      const std::vector<uint8_t> key = Pattern(32, static_cast<uint8_t>(0x11 * tokens_.size()));
      tokens_.back()->OpenSession(key.data());
      std::memcpy(connection->sessionKey, key.data(), key.size());
      connection->sessionOpen = 1;
    }
    connections_.push_back(connection);
    return connection;
  }

  // Tokens are numbered in the order of the Add calls. Tests use this to inject faults and count
  // commands behind the connection's back.
  EmulatedToken& token(size_t i) { return *tokens_[i]; }

  fake_pcsc::FakePcsc pcsc_;
  std::vector<std::unique_ptr<EmulatedToken>> tokens_;
  std::vector<std::unique_ptr<fake_pcsc::EmulatedCard>> cards_;
  std::vector<TokenConnection*> connections_;
};

TEST_P(EmulatedCrypto, SignatureVerifiesUnderThePublicKey) {
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  TokenConnection* connection = Add(Config(GetParam(), 0));
  uint8_t publicKey[72];
  // The configuration names no curve, so the token signs on its default one, which is curve 6 in
  // these calls.
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kSigningKey.data(), kSigningKey.size(),
                                                publicKey));
  std::vector<uint8_t> hash = Pattern(32, 0x5E);
  uint8_t signature[kTokenSignatureSize];
  ASSERT_EQ(SignOnToken(connection, hash.data(), signature, 0), kStatusSuccess);
  EXPECT_TRUE(token_emulator::Dstu4145Verify(6, publicKey, hash.data(), signature));

  // Each signature is fresh, and binds its hash.
  uint8_t again[kTokenSignatureSize];
  // The other option value, 0x80, must give a valid signature of the same hash as well.
  ASSERT_EQ(SignOnToken(connection, hash.data(), again, 0x80), kStatusSuccess);
  EXPECT_NE(std::memcmp(signature, again, sizeof again), 0);
  EXPECT_TRUE(token_emulator::Dstu4145Verify(6, publicKey, hash.data(), again));
  // One changed bit of the hash must be enough for the first signature to fail.
  hash[0] ^= 1;
  EXPECT_FALSE(token_emulator::Dstu4145Verify(6, publicKey, hash.data(), signature));
}

// A token busy on the second chunk: the sender waits and sends that chunk
// again, and the pieces still make one signature.
TEST_P(EmulatedCrypto, BusyChunkStillGivesOneSignature) {
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  // An empty pause keeps the retries from really waiting.
  SetBusyPauseForTesting([](uint32_t) {});
  TokenConnection* connection = Add(Config(GetParam(), 0));
  // Lets one 0x2C command pass, then answers busy to the next two, so the second chunk is refused
  // twice.
  token(0).InjectFault({token_emulator::FaultKind::kBusyStatus, 0x2C, 1, 2, 0});
  uint8_t publicKey[72];
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kSigningKey.data(), kSigningKey.size(),
                                                publicKey));
  const std::vector<uint8_t> hash = Pattern(32, 0x0B);
  uint8_t signature[kTokenSignatureSize];
  EXPECT_EQ(SignOnToken(connection, hash.data(), signature, 0), kStatusSuccess);
  // The signature above is checked with EXPECT, so a failure there still reaches this line and
  // later tests get the normal pause back.
  SetBusyPauseForTesting(nullptr);
  // Three chunks make a signature, and the two busy answers add two repeats: 3 + 2 = 5.
  EXPECT_EQ(token(0).CountCommand(0x2C), 5u);
  EXPECT_TRUE(token_emulator::Dstu4145Verify(6, publicKey, hash.data(), signature));
}

// Each token lacks just one thing, the first its signing key and the second its session, so each
// status points to a single cause.
TEST_P(EmulatedCrypto, TokenWithoutSigningKeyOrSessionRefuses) {
  TokenConfig config = Config(GetParam(), 0);
  config.crypto.signingKey.clear();
  TokenConnection* keyless = Add(config);
  TokenConnection* outside = Add(Config(GetParam(), 0), false);
  uint8_t hash[32] = {};
  uint8_t signature[kTokenSignatureSize];
  EXPECT_EQ(SignOnToken(keyless, hash, signature, 0), kStatusKeyAbsent);
  // Outside the session both sides protect under the all-zero key.
  EXPECT_EQ(SignOnToken(outside, hash, signature, 0), kStatusNotAuthenticated);
}

// Both tokens agree with the other's public key: the same transform key,
// so a wrap made on one unwraps on the other.
TEST_P(EmulatedCrypto, AgreementGivesBothTokensOneTransformKey) {
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  TokenConfig a = Config(GetParam(), 0);
  a.crypto.agreementKey = kKeyA;
  TokenConfig b = Config(GetParam(), 0);
  b.crypto.agreementKey = kKeyB;
  TokenConnection* first = Add(a);
  TokenConnection* second = Add(b);
  uint8_t publicA[72];
  uint8_t publicB[72];
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kKeyA.data(), kKeyA.size(), publicA));
  ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, kKeyB.data(), kKeyB.size(), publicB));
  const std::vector<uint8_t> keying = Pattern(8, 0x71);

  // The public keys are crossed: the first token gets B's and the second gets A's. The keying data
  // must be the same on both sides for the transform keys to match.
  ASSERT_EQ(SendAgreementMessage(first, publicB, keying.data(), 8, kAgreementOptionTransform64),
            kStatusSuccess);
  const std::vector<uint8_t> plain = Pattern(32, 0xB2);
  std::vector<uint8_t> wrapped = plain;
  uint32_t wrapCheck = 0;
  // Four units of 8 bytes cover the 32-byte buffer, which is transformed in place. The check value
  // is fetched by a separate call afterwards.
  ASSERT_EQ(TokenTransform64(first, wrapped.data(), 4, kTransformOptionSequence), kStatusSuccess);
  ASSERT_EQ(ReadTransformResult64(first, &wrapCheck), kStatusSuccess);
  EXPECT_NE(wrapped, plain);

  ASSERT_EQ(SendAgreementMessage(second, publicA, keying.data(), 8, kAgreementOptionTransform64),
            kStatusSuccess);
  // Works on a copy, because the wrapped bytes are needed again for the attempt under the other
  // key.
  std::vector<uint8_t> unwrapped = wrapped;
  uint32_t unwrapCheck = 0;
  ASSERT_EQ(TokenTransformSealed64(second, unwrapped.data(), 4, kTransformOptionSequence),
            kStatusSuccess);
  ASSERT_EQ(ReadTransformResult64(second, &unwrapCheck), kStatusSuccess);
  EXPECT_EQ(unwrapped, plain);
  // The two check values agree although one token enciphered and the other deciphered, so the
  // value can confirm an unwrap.
  EXPECT_EQ(unwrapCheck, wrapCheck);

  // Other keying data, another key.
  const std::vector<uint8_t> other = Pattern(8, 0x72);
  ASSERT_EQ(SendAgreementMessage(second, publicA, other.data(), 8, kAgreementOptionTransform64),
            kStatusSuccess);
  unwrapped = wrapped;
  // The transform itself still succeeds under the wrong key; only the data shows the mismatch.
  // Telling the two apart is left to whoever compares a check value.
  ASSERT_EQ(TokenTransformSealed64(second, unwrapped.data(), 4, kTransformOptionSequence),
            kStatusSuccess);
  EXPECT_NE(unwrapped, plain);
}

// A single unit under a loaded key block is the cipher of that unit size.
TEST_P(EmulatedCrypto, SingleUnitsAreTheBlockCipherUnderTheKeyBlock) {
  TokenConnection* connection = Add(Config(GetParam(), 0));
  const std::vector<uint8_t> key = Pattern(32, 0x0F);
  ASSERT_EQ(SetKeyBlock32(connection, key.data()), kStatusSuccess);
  std::vector<uint8_t> unit = Pattern(8, 0x44);
  std::vector<uint8_t> expected = unit;
  ASSERT_EQ(TokenTransform64(connection, unit.data(), 1, kTransformOptionSingle), kStatusSuccess);
  // The host's reference for one 8-byte unit is GOST 28147-89 in ECB mode with the default
  // substitution table, so the token must be using that table too.
  Gost28147Context gost = {};
  Gost28147SetParam(&gost, DefaultDKE, kGost28147ParamDke);
  Gost28147SetParam(&gost, key.data(), kGost28147ParamKey);
  Gost28147EncryptEcb(expected.data(), 1, &gost);
  EXPECT_EQ(unit, expected);

  // The key block is loaded afresh for the second transform instead of being expected to outlast
  // the first.
  ASSERT_EQ(SetKeyBlock32(connection, key.data()), kStatusSuccess);
  std::vector<uint8_t> wide = Pattern(32, 0x45);
  expected = wide;
  ASSERT_EQ(TokenTransform256(connection, wide.data(), 1, kTransformOptionSingle),
            kStatusSuccess);
  KalynaContext* kalyna = KalynaNew();
  // Sizes are given in bits: 256 stands for both the 32-byte unit and the 32-byte key.
  const uint32_t bits = 256;
  ASSERT_NE(kalyna, nullptr);
  KalynaSetParam(kalyna, &bits, kKalynaParamBlockBits);
  KalynaSetParam(kalyna, &bits, kKalynaParamKeyBits);
  KalynaSetParam(kalyna, key.data(), kKalynaParamKey);
  KalynaEncryptEcb(expected.data(), 1, kalyna);
  KalynaFree(kalyna);
  EXPECT_EQ(wide, expected);

  // No transform runs before a key is loaded or agreed.
  TokenConnection* keyless = Add(Config(GetParam(), 0));
  // This token has a session and a signing key, so the missing transform key is the only reason
  // left to refuse.
  EXPECT_EQ(TokenTransform64(keyless, unit.data(), 1, kTransformOptionSingle), kStatusKeyAbsent);
}

TEST_P(EmulatedCrypto, StoredValueWrittenAs128IsReadAs0) {
  TokenConnection* connection = Add(Config(GetParam(), 0));
  uint8_t value[32];
  // This read has to come before the store: with nothing stored yet, the token must refuse to give
  // out a value.
  EXPECT_EQ(ReadTokenValue(connection, value, kStoredKeyReadNumber), kStatusKeyNotExportable);
  const std::vector<uint8_t> stored = Pattern(32, 0x9C);
  // The same value goes in under one number and comes back under another, so the two constants are
  // not interchangeable.
  ASSERT_EQ(StoreTokenValue(connection, stored.data(), kStoredKeyWriteNumber), kStatusSuccess);
  ASSERT_EQ(ReadTokenValue(connection, value, kStoredKeyReadNumber), kStatusSuccess);
  EXPECT_EQ(std::vector<uint8_t>(value, value + 32), stored);

  uint8_t fresh[32];
  uint8_t other[32];
  ASSERT_EQ(GenerateTokenValue(connection, fresh), kStatusSuccess);
  ASSERT_EQ(GenerateTokenValue(connection, other), kStatusSuccess);
  // Two generated values in a row must differ, which shows that the token makes a new one for each
  // call.
  EXPECT_NE(std::memcmp(fresh, other, 32), 0);

  uint8_t material[64];
  ASSERT_EQ(ReadSealed64(connection, material), kStatusSuccess);
  // The pattern has to match the key material set in Config.
  EXPECT_EQ(std::vector<uint8_t>(material, material + 64), Pattern(64, 0x3C));
}

TEST_P(EmulatedCrypto, DkeTablesLoadInTheGostSuite) {
  TokenConnection* connection = Add(Config(GetParam(), 0));
  for (uint8_t selector = 1; selector <= 3; ++selector) {
    EXPECT_EQ(WriteTokenDke(connection, selector, DefaultDKE), kStatusSuccess);
  }
  // The call succeeds in both suites, but only GOST tokens are sent anything: three selectors at
  // two commands each make 6. For DSTU the host answers success without a command.
  EXPECT_EQ(token(0).CountCommand(0x3E), GetParam() == Suite::kDstu ? 0u : 6u);
}

// Repeated samples are dropped below version 10; empty ones are skipped.
TEST_P(EmulatedCrypto, RandomSamplesPassTheRepeatTest) {
  // Version 9 is set for both suites, because the repeat test applies only below 10. With 8-byte
  // samples the 16-byte output needs two that pass.
  TokenConfig config = Config(GetParam(), 9);
  config.crypto.sampleSize = 8;
  config.crypto.repeatedSamples = 2;
  config.crypto.emptySamples = 1;
  TokenConnection* connection = Add(config);
  uint8_t output[16];
  ASSERT_EQ(ReadRandom(connection, output, sizeof output), kStatusSuccess);
  // empty, s1, s1 again twice (dropped), s4, and one more only recorded.
  EXPECT_EQ(token(0).CountCommand(wire::kGetRandom), 6u);
  // The halves come from s1 and s4, so equal halves would mean that a repeated sample had got
  // through.
  EXPECT_NE(std::memcmp(output, output + 8, 8), 0);
  EXPECT_EQ(connection->lastSampleLength, 8);

  // Version 10 has no repeat test, so one 16-byte sample fills the output with a single command.
  // It also shows that random bytes need no session.
  TokenConnection* outside = Add(Config(GetParam(), 10), false);
  ASSERT_EQ(ReadRandom(outside, output, sizeof output), kStatusSuccess);
  EXPECT_EQ(token(1).CountCommand(wire::kGetRandom), 1u);  // 16-byte samples
}

// The token's arithmetic on every standard curve: a signature verifies and
// fails for another hash, and the two sides of an agreement meet.
TEST(TokenCurves, SignAndAgreeOnEveryStandardCurve) {
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  // At 20 bytes, 160 bits, the private keys fit the smallest standard curve, of 163 bits, as well
  // as the larger ones.
  const std::vector<uint8_t> a = Pattern(20, 0x35);
  const std::vector<uint8_t> b = Pattern(20, 0x93);
  for (size_t curve = 0; curve < 10; ++curve) {
    SCOPED_TRACE(curve);
    uint8_t publicA[72];
    uint8_t publicB[72];
    ASSERT_TRUE(token_emulator::Dstu4145PublicKey(curve, a.data(), a.size(), publicA));
    ASSERT_TRUE(token_emulator::Dstu4145PublicKey(curve, b.data(), b.size(), publicB));
    std::vector<uint8_t> hash = Pattern(32, static_cast<uint8_t>(curve));
    // Twice the 72 bytes that the other values get, to hold the two halves of a signature on any
    // of these curves.
    uint8_t signature[144];
    ASSERT_TRUE(token_emulator::Dstu4145Sign(curve, a.data(), a.size(), hash.data(), signature));
    EXPECT_TRUE(token_emulator::Dstu4145Verify(curve, publicA, hash.data(), signature));
    // The hash is still unchanged here, so only the foreign public key can make this fail.
    EXPECT_FALSE(token_emulator::Dstu4145Verify(curve, publicB, hash.data(), signature));
    hash[0] ^= 0x01;  // bits above m are cut away, so change a low one
    EXPECT_FALSE(token_emulator::Dstu4145Verify(curve, publicA, hash.data(), signature));
    uint8_t sharedA[72];
    uint8_t sharedB[72];
    // Each side joins its own private key with the other's public key, and both must reach the
    // same x coordinate.
    ASSERT_TRUE(token_emulator::Dstu4145SharedX(curve, a.data(), a.size(), publicB, sharedA));
    ASSERT_TRUE(token_emulator::Dstu4145SharedX(curve, b.data(), b.size(), publicA, sharedB));
    // All 72 bytes are compared, so the bytes beyond a smaller curve's field must be filled alike
    // on both sides too.
    EXPECT_EQ(std::memcmp(sharedA, sharedB, 72), 0);
  }
  // A private key of 0 is refused.
  const uint8_t zero[4] = {};
  uint8_t unused[72];
  EXPECT_FALSE(token_emulator::Dstu4145PublicKey(6, zero, sizeof zero, unused));
}

// Runs each TEST_P once per suite. The names end up in the test names, where GoogleTest allows
// only letters, digits and underscores and requires each to be unique.
INSTANTIATE_TEST_SUITE_P(Suites, EmulatedCrypto, ::testing::Values(Suite::kGost, Suite::kDstu),
                         [](const auto& info) {
                           return std::string(info.param == Suite::kDstu ? "Dstu" : "Gost");
                         });

}  // namespace
