// The hardware-crypto and random-number objects against emulated tokens of
// both suites: capability queries, generation, public keys and parameters,
// signatures, the wraps from one token to another, the stored value, random
// bytes, the reader mutex after failures and the objects after their
// connection is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "plugin/device/vtoknerit1c.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/parameter_block_packing.h"
#include "plugin/hardware/step_recovery.h"
#include "tests/plugin/hardware/hardware_fixture.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "tools/token-emulator/token_keypairs.h"
#include "transport/cache/key_cache.h"
#include "transport/commands/key_pair_reads.h"
#include "transport/commands/key_pair_writes.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/parameter_block.h"
#include "transport/shared/shared_blocks.h"

namespace {

// The Windows build's emulator has no curve arithmetic: it makes no key pair.
#define SKIP_WITHOUT_CURVES() \
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here"

using hardware_test::Generation;
using hardware_test::HardwareTest;
using token_emulator::Fault;
using token_emulator::FaultKind;
using Object = CSPHardwareImplementationVTokNerit1C;
namespace emu = token_emulator;

// index is the curve's place among the standard curves, the number Dstu4145Verify is given.
struct Curve {
  uint32_t index = 0;
  CurveParameters curve;
  CurveBasePoint point;
};

// A degree with no standard curve is reported as a failure, but the caller goes on running, since
// EXPECT does not stop it.
Curve CurveOfDegree(uint32_t m) {
  Curve c;
  EXPECT_TRUE(hardware_test::StandardCurveOfDegree(m, &c.index, &c.curve, &c.point));
  return c;
}

// The parameter bytes of the requests of one command, in order.
std::vector<uint8_t> Parameters(const emu::EmulatedToken& token, uint8_t command) {
  std::vector<uint8_t> out;
  for (const emu::ExchangeRecord& record : token.Log()) {
    if (record.command == command) out.push_back(record.parameter);
  }
  return out;
}

// The parameter bytes expected of a chunked command: the option in the high bits, the chunk number
// in the low ones. Chunks(3, 0x40) is 0x40, 0x41, 0x42. The two stay apart while the chunk numbers
// are below the option's lowest bit, 32 chunks for option 0x20.
std::vector<uint8_t> Chunks(uint32_t count, uint8_t option) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(option | i));
  return out;
}

class HardwareObjects : public HardwareTest {
 protected:
  // Rounds up, so a partly filled last chunk counts. A block of 120 bytes would take 2 chunks at a
  // payload of 64 and 3 at 56.
  uint32_t BlockChunks() const { return (::kParameterBlockSize + Payload() - 1) / Payload(); }
};

// A null public key turns both CreateKeyPair calls into queries, answered by the object alone. The
// log is cleared once before them and checked at the very end, so it covers the reserved
// operations and the unwrap queries too.
TEST_P(HardwareObjects, CapabilityTableAnswersWithoutExchanges) {
  AddToken();
  Object& object = *new Object(Cell(0));
  // At m 162 nBits decides: 509 allows both kinds, 510 agreement only, 572 neither. At m 163 both
  // large values of nBits are accepted. With m 0, nBits is read as a code instead: 11, 17 and 21
  // allow signing only, 7 and 0 nothing.
  const struct {
    uint32_t m, nBits;
    int signing, agreement;
  } cases[] = {
      {162, 510, 0, 1}, {162, 509, 1, 1}, {162, 572, 0, 0}, {163, 572, 1, 1}, {163, 100000, 1, 1},
      {0, 11, 1, 0},    {0, 17, 1, 0},    {0, 21, 1, 0},    {0, 7, 0, 0},     {0, 0, 0, 0},
  };
  token(0).ClearLog();
  for (const auto& c : cases) {
    // The trace shows both inputs as one number: m 162 and nBits 510 give 162000510.
    SCOPED_TRACE(c.m * 1000000 + c.nBits);
    CurveParameters curve = {};
    CurveBasePoint point = {};
    curve.m = c.m;
    point.nBits = c.nBits;
    EXPECT_EQ(object.CreateSigningKeyPair(&curve, &point, nullptr), c.signing);
    EXPECT_EQ(object.CreateAgreementKeyPair(&curve, &point, nullptr), c.agreement);
    // The queries in the table leave the flag at 1, refused or not; codes 5 and 6 below are the
    // ones that move it.
    EXPECT_EQ(object.generateFlag(), 1u);
  }
  CurveParameters zero = {};
  CurveBasePoint code = {};
  // Code 6 sets the flag to 0 and code 5 sets it back to 1, whichever of the two calls carries
  // them. The flag stays with the object, so a query made here changes what a later generation
  // does.
  code.nBits = 6;
  EXPECT_EQ(object.CreateSigningKeyPair(&zero, &code, nullptr), 1);
  EXPECT_EQ(object.generateFlag(), 0u);
  code.nBits = 5;
  EXPECT_EQ(object.CreateAgreementKeyPair(&zero, &code, nullptr), 1);
  EXPECT_EQ(object.generateFlag(), 1u);
  code.nBits = 6;
  EXPECT_EQ(object.CreateAgreementKeyPair(&zero, &code, nullptr), 1);
  EXPECT_EQ(object.generateFlag(), 0u);
  EXPECT_EQ(object.CreateSigningKeyPair(&zero, nullptr, nullptr), 0);
  // The reserved operations.
  EXPECT_EQ(object.HardwareReserved1(1), 0);
  EXPECT_EQ(object.HardwareReserved2(1, 2, 3, 4), 0);
  EXPECT_EQ(object.HardwareReserved3(1, 2, 3), 0);
  EXPECT_EQ(object.HardwareReserved4(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(object.HardwareReserved5(1), 0);
  EXPECT_EQ(object.HardwareReserved6(1, 2, 3), 0);
  EXPECT_EQ(object.HardwareReserved7(1, 2, 3), 0);
  EXPECT_EQ(object.HardwareReserved8(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(object.HardwareReserved9(1), 0);
  EXPECT_EQ(object.HardwareReserved10(1, 2, 3, 4, 5), 0);
  // The query forms of the unwraps.
  EXPECT_EQ(object.UnwrapKey(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(object.ImportWrappedKey(0, 0, nullptr, 0, nullptr, 0, 0, 0, nullptr, nullptr), 1);
  EXPECT_EQ(token(0).Log().size(), 0u);
}

// Whole vectors are compared, so a missing, repeated or reordered chunk fails the test as well as
// a wrong option. Signing uses option 0, agreement 0x20, and signing after code 6 uses 0x40.
TEST_P(HardwareObjects, GenerationSendsTheOptionWithEveryChunk) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  uint8_t publicKey[76];
  token(0).ClearLog();
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);
  EXPECT_EQ(Parameters(token(0), emu::kCmdGenerateSigningKey), Chunks(BlockChunks(), 0));
  token(0).ClearLog();
  ASSERT_EQ(object.CreateAgreementKeyPair(&c.curve, &c.point, publicKey), 1);
  EXPECT_EQ(Parameters(token(0), emu::kCmdGenerateAgreementKey), Chunks(BlockChunks(), 0x20));

  // Code 6: the signing generation makes both keys; the agreement one then
  // does nothing.
  CurveParameters zero = {};
  CurveBasePoint code = {};
  code.nBits = 6;
  // The code goes in through a query of its own, with no key buffer. The object keeps it for the
  // real generations that follow.
  ASSERT_EQ(object.CreateSigningKeyPair(&zero, &code, nullptr), 1);
  token(0).ClearLog();
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);
  EXPECT_EQ(Parameters(token(0), emu::kCmdGenerateSigningKey), Chunks(BlockChunks(), 0x40));
  token(0).ClearLog();
  uint8_t untouched[76];
  // The call below returns 1 without filling the buffer, and the pattern is what shows that. A
  // caller cannot take the agreement key from this call after code 6.
  std::memset(untouched, 0xA5, sizeof untouched);
  ASSERT_EQ(object.CreateAgreementKeyPair(&c.curve, &c.point, untouched), 1);
  EXPECT_EQ(token(0).Log().size(), 0u);
  for (uint8_t byte : untouched) EXPECT_EQ(byte, 0xA5);
}

// Version 2 replaces the suite's own version. After code 6 such a token is driven differently: the
// signing key is generated with its material readable, the material is read, the signing key is
// erased, and both keys are written. The counts show that each step took place, not the order they
// came in.
TEST_P(HardwareObjects, OlderTokensTakeTheKeyMaterialPath) {
  SKIP_WITHOUT_CURVES();
  AddToken(2);
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  CurveParameters zero = {};
  CurveBasePoint code = {};
  code.nBits = 6;
  ASSERT_EQ(object.CreateSigningKeyPair(&zero, &code, nullptr), 1);
  token(0).ClearLog();
  uint8_t publicKey[76];
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);
  // The older path keeps the option's bit with the readable-material one.
  EXPECT_EQ(Parameters(token(0), emu::kCmdGenerateSigningKey), Chunks(BlockChunks(), 0xC0));
  EXPECT_GE(token(0).CountCommand(emu::kCmdReadKeyMaterial), 1u);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdEraseSigningKey), 1u);
  EXPECT_GE(token(0).CountCommand(emu::kCmdWriteSigningKey), 1u);
  EXPECT_GE(token(0).CountCommand(emu::kCmdWriteAgreementKey), 1u);
  // Both keys are the same pair now.
  uint8_t agreementKey[76];
  ASSERT_EQ(object.GetKeyAgreementPublicKey(&c.curve, &c.point, agreementKey), 1);
  // 33 is (257 + 7) / 8, the bytes a 257-bit field element takes.
  EXPECT_EQ(std::memcmp(publicKey, agreementKey, 33), 0);
}

// The token's key fills 64 bytes of the 76-byte buffer, and then everything past the field's bytes
// is zeroed. For m 163 that is bytes 21 to 75. For m 600 the field takes 75 bytes, so bytes 0 to
// 63 are key, 64 to 74 keep what the caller had there, and only byte 75 is zeroed.
TEST_P(HardwareObjects, PublicKeysAreZeroedPastTheFieldBytes) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  uint8_t generated[76];
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, generated), 1);
  for (uint32_t m : {257u, 163u, 1u, 0u, 600u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(m);
    CurveParameters curve = c.curve;
    curve.m = m;
    uint8_t publicKey[76];
    std::memset(publicKey, 0xA5, sizeof publicKey);
    token(0).ClearLog();
    // A null point with a key buffer reads the present key and generates nothing, as the count
    // below checks. Only m is taken from the curve here, so it may be any value.
    ASSERT_EQ(object.CreateSigningKeyPair(&curve, nullptr, publicKey), 1);
    EXPECT_EQ(token(0).CountCommand(emu::kCmdGenerateSigningKey), 0u);
    // Widened to 64 bits because m + 7 wraps in 32: 0xFFFFFFFF would give 6, and so 0 bytes used
    // in place of more than the buffer holds.
    const uint64_t used = (uint64_t{m} + 7) / 8;
    for (uint32_t i = 0; i < 76; ++i) {
      if (i >= used) {
        EXPECT_EQ(publicKey[i], 0) << i;
      } else if (i < 64) {
        EXPECT_EQ(publicKey[i], generated[i]) << i;
      } else {
        EXPECT_EQ(publicKey[i], 0xA5) << i;
      }
    }
  }
}

// The comparison covers m / 8 bytes, rounded down, while the key itself takes the rounded-up
// count. For m 257 that is bytes 0 to 31, so the last bit of the field, in byte 32, does not take
// part.
TEST_P(HardwareObjects, MatchComparesWholeBytesOfTheField) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  uint8_t publicKey[76];
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);
  EXPECT_EQ(object.MatchSigningPublicKey(&c.curve, 0, publicKey), 1);
  uint8_t other[76];
  std::memcpy(other, publicKey, sizeof other);
  // Byte 32 is past the compared range, so this change still matches; the one to byte 31 below
  // does not.
  other[32] ^= 1;
  EXPECT_EQ(object.MatchSigningPublicKey(&c.curve, 0, other), 1);
  other[31] ^= 1;
  EXPECT_EQ(object.MatchSigningPublicKey(&c.curve, 0, other), 0);
  // Any m: at most the 76 bytes of the buffer.
  CurveParameters huge = c.curve;
  huge.m = 0xFFFFFFFFu;
  EXPECT_EQ(object.MatchSigningPublicKey(&huge, 0, publicKey), 1);
  EXPECT_EQ(object.MatchAgreementPublicKey(&c.curve, 0, nullptr), 0);
}

// GetSignaturePublicKey works in two ways. Zeroed records are filled in with the token's
// parameters, and records that hold a curve are compared with them, a difference giving 0. The
// number of chunks read depends on the curve: one for the standard curve here, the whole block for
// the altered one.
TEST_P(HardwareObjects, StandardParametersTakeOneChunkOthersTheWholeBlock) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  uint8_t publicKey[76];
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);

  CurveParameters curve = {};
  CurveBasePoint point = {};
  uint8_t read[76];
  token(0).ClearLog();
  ASSERT_EQ(object.GetSignaturePublicKey(&curve, &point, read), 1);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdReadSigningParameters), 1u);
  EXPECT_EQ(std::memcmp(read, publicKey, sizeof read), 0);
  EXPECT_EQ(curve.m, 257u);
  EXPECT_EQ(curve.cofactor, c.curve.cofactor);
  EXPECT_EQ(std::memcmp(curve.b, c.curve.b, 72), 0);
  EXPECT_EQ(std::memcmp(point.n, c.point.n, 72), 0);
  EXPECT_EQ(std::memcmp(point.p, c.point.p, 72), 0);
  // Records given: compared.
  EXPECT_EQ(object.GetSignaturePublicKey(&c.curve, &c.point, read), 1);
  CurveBasePoint wrong = c.point;
  // One bit of the order is enough for the comparison to fail.
  wrong.n[3] ^= 0x100;
  EXPECT_EQ(object.GetSignaturePublicKey(&c.curve, &wrong, read), 0);

  // A cofactor of its own: no standard curve begins that way.
  Curve own = c;
  // The token has to hold the changed cofactor, so a new key pair is made with it before the
  // parameters are read back.
  own.curve.cofactor = 7;
  ASSERT_EQ(object.CreateSigningKeyPair(&own.curve, &own.point, publicKey), 1);
  std::memset(&curve, 0, sizeof curve);
  std::memset(&point, 0, sizeof point);
  token(0).ClearLog();
  ASSERT_EQ(object.GetSignaturePublicKey(&curve, &point, read), 1);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdReadSigningParameters), BlockChunks());
  EXPECT_EQ(curve.cofactor, 7u);
  EXPECT_EQ(std::memcmp(point.p, c.point.p, 72), 0);
}

// The token's signing key moved to another curve behind the key cache's back
// (the generation command sent alone, as a host without this cache sends
// it), the cache's signing entries left present, or made stale, or made
// stale with the cache's read failing once. The parameters reported are the
// token's in every case; a stale cache is read again from the token (and
// then serves the next call), and when that read fails the rest of the block
// is read from the token directly.
TEST_P(HardwareObjects, ParametersOfAKeyChangedBehindTheKeyCache) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  // Cell(0) made the first connection, so this is the one the object uses. The test needs it to
  // reach the token and the cache without going through the object.
  TokenConnection* connection = connections_[0];
  const Curve old = CurveOfDegree(257);
  const Curve now = CurveOfDegree(307);
  const ParameterBlock nowBlock = PackParameterBlock(&now.curve, &now.point);
  uint8_t nowWire[::kParameterBlockSize];
  EncodeParameterBlock(nowBlock, nowWire);
  const struct {
    const char* what;
    bool stale;
    bool readFails;
    size_t blockReads;  // ReadSigningParameters exchanges of the call
    size_t laterReads;  // and of the next call
  } cases[] = {
      {"present", false, false, BlockChunks(), BlockChunks()},
      {"stale", true, false, 1 + BlockChunks(), 1},
      {"stale, its read failing", true, true, 1 + BlockChunks(), 1 + BlockChunks()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t publicKey[76];
    Curve given = old;
    // Each case starts again from a key on the old curve, which undoes the move and the staleness
    // left by the case before. The copy is there because old is const.
    ASSERT_EQ(object.CreateSigningKeyPair(&given.curve, &given.point, publicKey), 1);
    // The transport calls below are made directly, so the test itself holds the device lock around
    // them.
    ASSERT_EQ(LockDevice(connection), kStatusSuccess);
    // This gives the token a new key on the degree 307 curve, while the cache still describes the
    // one on 257.
    ASSERT_EQ(WriteSigningParameters(connection, nowWire, 0), kStatusSuccess);
    uint8_t tokenKey[::kSigningPublicKeySize];
    // Read straight from the token, so it is the new key whatever the cache holds.
    ASSERT_EQ(ReadSigningPublicKey(connection, tokenKey), kStatusSuccess);
    UnlockDevice(connection);
    if (c.stale) {
      ASSERT_EQ(InvalidateSigningKey(connection), kStatusSuccess);
    }
    if (c.readFails) {
      // Skips one read and refuses one: the first chunk gets through and the cache's own read is
      // the one that fails.
      token(0).InjectFault(
          Fault{FaultKind::kForceStatus, emu::kCmdReadSigningParameters, 1, 1, kStatusInvalidRequest});
    }
    // The same call twice, with the log cleared before each, so the second count shows what the
    // first call left in the cache.
    for (size_t reads : {c.blockReads, c.laterReads}) {
      CurveParameters curve = {};
      CurveBasePoint point = {};
      uint8_t read[76];
      token(0).ClearLog();
      ASSERT_EQ(object.GetSignaturePublicKey(&curve, &point, read), 1);
      EXPECT_EQ(token(0).CountCommand(emu::kCmdReadSigningParameters), reads);
      EXPECT_TRUE(ParameterBlockEquals(&curve, &point, nowBlock));
      // A present public-key entry is answered from the cache.
      if (c.stale) {
        // (307 + 7) / 8 is 39 bytes; past them the object's copy is zeroed.
        EXPECT_EQ(std::memcmp(read, tokenKey, (307 + 7) / 8), 0);
      }
    }
  }
}

TEST_P(HardwareObjects, SignatureVerifiesUnderTheTokensPublicKey) {
  SKIP_WITHOUT_CURVES();
  AddToken();
  Object& object = *new Object(Cell(0));
  Curve c = CurveOfDegree(257);
  uint8_t publicKey[76];
  ASSERT_EQ(object.CreateSigningKeyPair(&c.curve, &c.point, publicKey), 1);
  uint8_t hash[32];
  for (uint32_t i = 0; i < 32; ++i) hash[i] = static_cast<uint8_t>(i * 13 + 1);
  uint8_t signature[144];
  token(0).ClearLog();
  ASSERT_EQ(object.SignHash(nullptr, 0, hash, signature), 1);
  // Three requests, numbered in order, with no option bit set.
  EXPECT_EQ(Parameters(token(0), emu::kCmdSign), (std::vector<uint8_t>{0, 1, 2}));
  // The verifier takes a 72-byte key, so the token's 64 bytes are followed by 8 zeros.
  uint8_t key72[72] = {};
  std::memcpy(key72, publicKey, 64);
  EXPECT_TRUE(emu::Dstu4145Verify(c.index, key72, hash, signature));
  // One changed bit of the hash has to break the signature; otherwise the check above would prove
  // nothing.
  hash[5] ^= 1;
  EXPECT_FALSE(emu::Dstu4145Verify(c.index, key72, hash, signature));

  CurveParameters marked = c.curve;
  // A cofactor of -5, stored as 0xFFFFFFFB, makes SignHash set bit 0x80 in its first request. Only
  // that request is checked, not the call's result.
  marked.cofactor = static_cast<uint32_t>(-5);
  token(0).ClearLog();
  object.SignHash(&marked, 0, hash, signature);
  EXPECT_EQ(Parameters(token(0), emu::kCmdSign).at(0) & 0x80, 0x80);
  token(0).ClearLog();
  // A hash has to be exactly 32 bytes. Lengths on both sides of that are refused before anything
  // is sent.
  EXPECT_EQ(object.SignHashEx(nullptr, 0, 31, hash, signature), 0);
  EXPECT_EQ(object.SignHashEx(nullptr, 0, 33, hash, signature), 0);
  EXPECT_EQ(token(0).Log().size(), 0u);
  EXPECT_EQ(object.SignHashEx(nullptr, 0, 32, hash, signature), 1);
}

// Token A and token B with agreement keys on the same curve.
class WrapBetweenTokens : public HardwareObjects {
 protected:
  // A skip or a failed ASSERT in SetUp keeps googletest from running the test body, so the tests
  // below need no skip of their own and never see a null a_ or b_. The base SetUp comes first
  // because AddToken uses its suffix.
  void SetUp() override {
    HardwareObjects::SetUp();
    SKIP_WITHOUT_CURVES();
    AddToken();
    AddToken();
    a_ = new Object(Cell(0));
    b_ = new Object(Cell(1));
    Curve c = CurveOfDegree(257);
    ASSERT_EQ(a_->CreateAgreementKeyPair(&c.curve, &c.point, keyA_), 1);
    ASSERT_EQ(b_->CreateAgreementKeyPair(&c.curve, &c.point, keyB_), 1);
  }
  // Retained objects: freed by the fixture.
  Object* a_ = nullptr;
  Object* b_ = nullptr;
  // Public keys: A wraps with keyB_, and B unwraps with keyA_.
  uint8_t keyA_[76] = {}, keyB_[76] = {};
  // Both sides have to be given the same bytes.
  const uint8_t keyingData_[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// WrapKey overwrites the key with its wrapped form and writes a 4-byte MAC. UnwrapKey turns it
// back in the same buffer, but only when the MAC agrees. After a wrong MAC the buffer still holds
// the wrapped key, which is why the same copy can be tried again with the right one.
TEST_P(WrapBetweenTokens, InPlaceWithMac) {
  uint8_t key[32];
  for (uint32_t i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0xC0 + i);
  uint8_t wrapped[32];
  std::memcpy(wrapped, key, 32);
  uint8_t mac[4] = {};
  ASSERT_EQ(a_->WrapKey(0, 0, keyB_, keyingData_, wrapped, 0, mac), 1);
  EXPECT_NE(std::memcmp(wrapped, key, 32), 0);
  uint8_t copy[32];
  std::memcpy(copy, wrapped, 32);
  uint8_t badMac[4];
  std::memcpy(badMac, mac, 4);
  badMac[3] ^= 1;
  EXPECT_EQ(b_->UnwrapKey(0, 0, keyA_, keyingData_, copy, nullptr, badMac), 0);
  EXPECT_EQ(std::memcmp(copy, wrapped, 32), 0);
  ASSERT_EQ(b_->UnwrapKey(0, 0, keyA_, keyingData_, copy, nullptr, mac), 1);
  EXPECT_EQ(std::memcmp(copy, key, 32), 0);
}

// The 44-byte wrap is made with flag 5 and the 96-byte one with flag 0, and each import passes the
// flag its export used. The masks keep the two option bits and drop the chunk number, which
// differs from request to request.
TEST_P(WrapBetweenTokens, FortyFourAndNinetySixBytes) {
  uint8_t key[32];
  for (uint32_t i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x30 + 3 * i);
  uint8_t wrap44[44];
  token(0).ClearLog();
  ASSERT_EQ(a_->ExportWrappedKey(0, 0, keyB_, 5, keyingData_, 8, 0, 0, key, wrap44), 1);
  // A nonzero flag: the agreement's option 0x80; a key block first.
  for (uint8_t parameter : Parameters(token(0), emu::kCmdKeyAgreement)) EXPECT_EQ(parameter & 0xC0, 0x80);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdSetKeyBlock), 1u);
  uint8_t wrap96[96];
  token(0).ClearLog();
  ASSERT_EQ(a_->ExportWrappedKeyWide(0, 0, keyB_, 0, keyingData_, 8, 0, key, 0, wrap96, 0), 1);
  for (uint8_t parameter : Parameters(token(0), emu::kCmdKeyAgreement)) EXPECT_EQ(parameter & 0xC0, 0);
  EXPECT_EQ(token(0).CountCommand(emu::kCmdSetKeyBlock), 0u);
  uint8_t out[32] = {};
  ASSERT_EQ(b_->ImportWrappedKey(0, 0, keyA_, 5, keyingData_, 8, 0, 0, wrap44, out), 1);
  EXPECT_EQ(std::memcmp(out, key, 32), 0);
  // Cleared so that the second import cannot pass on the key the first one left here.
  std::memset(out, 0, 32);
  ASSERT_EQ(b_->ImportWrappedKeyWide(0, 0, keyA_, 0, keyingData_, 8, 0, wrap96, 0, out, 0), 1);
  EXPECT_EQ(std::memcmp(out, key, 32), 0);
  // Every changed byte is refused, the output untouched.
  for (uint32_t i = 0; i < 44; ++i) {
    uint8_t changed[44];
    // A fresh copy each time, so exactly one byte differs from a good wrap.
    std::memcpy(changed, wrap44, 44);
    changed[i] ^= 0x01;
    uint8_t untouched[32];
    std::memset(untouched, 0x77, 32);
    EXPECT_EQ(b_->ImportWrappedKey(0, 0, keyA_, 5, keyingData_, 8, 0, 0, changed, untouched), 0) << i;
    for (uint8_t byte : untouched) ASSERT_EQ(byte, 0x77) << i;
  }
  for (uint32_t i = 0; i < 96; ++i) {
    uint8_t changed[96];
    std::memcpy(changed, wrap96, 96);
    // The top bit here, where the 44-byte loop flips the lowest.
    changed[i] ^= 0x80;
    uint8_t untouched[32];
    std::memset(untouched, 0x77, 32);
    EXPECT_EQ(b_->ImportWrappedKeyWide(0, 0, keyA_, 0, keyingData_, 8, 0, changed, 0, untouched, 0), 0) << i;
    for (uint8_t byte : untouched) ASSERT_EQ(byte, 0x77) << i;
  }
  // 96 bytes of keying data: refused, the lock released.
  uint8_t long_data[96] = {};
  EXPECT_EQ(a_->ExportWrappedKeyWide(0, 0, keyB_, 0, long_data, 96, 0, key, 0, wrap96, 0), 0);
  EXPECT_EQ(a_->ExportWrappedKeyWide(0, 0, keyB_, 0, keyingData_, 8, 0, key, 0, wrap96, 0), 1);
}

// A WrapKey that fails at any step leaves the key and the MAC as they were,
// also once the token has transformed the key (its result or the closing key
// block refused).
TEST_P(WrapBetweenTokens, FailedWrapKeyLeavesTheKeyAndTheMacAsTheyWere) {
  // Each pair is a command and how many of its requests to let through first. The key block
  // appears twice: with 0 the first one is refused, with 1 the closing one.
  const std::pair<uint8_t, unsigned> steps[] = {
      {emu::kCmdSetKeyBlock, 0}, {emu::kCmdKeyAgreement, 0},       {emu::kCmdSetIv, 0},
      {emu::kCmdTransform, 0},   {emu::kCmdGetTransformResult, 0}, {emu::kCmdSetKeyBlock, 1},
  };
  for (const auto& [command, skip] : steps) {
    // The last digit is the skip, the rest the command.
    SCOPED_TRACE(command * 10 + skip);
    uint8_t key[32];
    uint8_t mac[4];
    std::memset(key, 0x3C, sizeof key);
    std::memset(mac, 0xA5, sizeof mac);
    token(0).ClearLog();
    token(0).InjectFault(Fault{FaultKind::kForceStatus, command, skip, 1, kStatusInvalidRequest});
    EXPECT_EQ(a_->WrapKey(0, 0, keyB_, keyingData_, key, 0, mac), 0);
    token(0).ClearFaults();
    // Shows that the step was reached and not sent again after the refusal. For the closing key
    // block the count is 2, one accepted and one refused.
    EXPECT_EQ(token(0).CountCommand(command), skip + 1u);
    EXPECT_EQ(std::vector<uint8_t>(key, key + sizeof key), std::vector<uint8_t>(sizeof key, 0x3C));
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + sizeof mac), std::vector<uint8_t>(sizeof mac, 0xA5));
  }
}

// Reports every failure as recovered without doing anything. That is enough here, since the
// injected fault fires once and the repeated step then succeeds.
TokenStatus RecoverAlways(TokenConnection*, TokenStatus) { return kStatusSuccess; }

// The same fault is injected twice. Without a recovery function the export returns 0; with one,
// the failed agreement is sent again and the export returns 1. The import at the end shows that
// the repeat gave a wrap B can open.
TEST_P(WrapBetweenTokens, RecoveryRepeatsTheFailedAgreement) {
  uint8_t key[32] = {9};
  uint8_t wrap96[96];
  const Fault fault{FaultKind::kForceStatus, emu::kCmdKeyAgreement, 0, 1, kStatusCorruptedRequest};
  token(0).InjectFault(fault);
  EXPECT_EQ(a_->ExportWrappedKeyWide(0, 0, keyB_, 0, keyingData_, 8, 0, key, 0, wrap96, 0), 0);
  SetStepRecovery(RecoverAlways);
  token(0).InjectFault(fault);
  EXPECT_EQ(a_->ExportWrappedKeyWide(0, 0, keyB_, 0, keyingData_, 8, 0, key, 0, wrap96, 0), 1);
  // The function is process-wide, so it is removed before the ASSERT below, which could leave the
  // test early and pass it on to later tests.
  SetStepRecovery(nullptr);
  uint8_t out[32] = {};
  ASSERT_EQ(b_->ImportWrappedKeyWide(0, 0, keyA_, 0, keyingData_, 8, 0, wrap96, 0, out, 0), 1);
  EXPECT_EQ(std::memcmp(out, key, 32), 0);
}

// Whether another thread can take the token's reader mutex now.
bool ReaderMutexFree(TokenConnection* connection) {
  bool free = false;
  // A separate thread is needed because a mutex may be granted again to the thread that already
  // holds it, which would hide a missed release.
  std::thread other([&] {
    free = LockDevice(connection) == kStatusSuccess;
    if (free) UnlockDevice(connection);
  });
  // The join also makes it valid to read free, which the other thread writes.
  other.join();
  return free;
}

TEST_P(WrapBetweenTokens, EveryFailedStepReleasesTheReaderMutex) {
  // A mutex left held costs this wait on each check. There are 10 commands, 2 skips and 5
  // operations, so 100 checks: 30 seconds at worst, against 500 with the fixture's 5000. TearDown
  // puts the normal wait back.
  SetNamedMutexWaitForTesting(300);
  uint8_t key[32] = {1};
  uint8_t mac[4];
  uint8_t wrap44[44];
  uint8_t wrap96[96];
  uint8_t value[32];
  const uint8_t commands[] = {emu::kCmdSetKeyBlock, emu::kCmdKeyAgreement, emu::kCmdSetIv,
                              emu::kCmdTransform,   emu::kCmdGetTransformResult, emu::kCmdGetRandom,
                              emu::kCmdReadStoredValue, emu::kCmdGenerateValue, emu::kCmdStoreValue,
                              emu::kCmdSetDke};
  TokenConnection* connection = connections_[0];
  for (uint8_t command : commands) {
    // 0 fails the command's first request and 1 its second, when earlier ones have already changed
    // the token's state.
    for (unsigned skip : {0u, 1u}) {
      SCOPED_TRACE(command * 10 + skip);
      const Fault fault{FaultKind::kForceStatus, command, skip, 1, kStatusInvalidRequest};
      uint8_t table[64] = {};
      const std::function<int()> runs[] = {
          [&] { return a_->WrapKey(0, 0, keyB_, keyingData_, key, 0, mac); },
          [&] { return a_->ExportWrappedKey(0, 0, keyB_, 0, keyingData_, 8, 0, 0, key, wrap44); },
          [&] { return a_->ExportWrappedKeyWide(0, 0, keyB_, 0, keyingData_, 8, 0, key, 0, wrap96, 0); },
          [&] { return a_->GetOrCreateStoredKey(value); },
          [&] { return a_->LoadDKE(0, 0, table, 0); },
      };
      for (const auto& run : runs) {
        token(0).InjectFault(fault);
        // The result is not checked, since not every operation sends every command, and one that
        // does not meet the fault may well succeed. Only the mutex matters here.
        run();
        // Drops a fault this operation did not use up, which would otherwise strike the next one.
        token(0).ClearFaults();
        EXPECT_TRUE(ReaderMutexFree(connection));
      }
    }
  }
}

// Each test runs once per suite, named Gost13 and Dstu14, with payloads of 56 and 64 bytes.
INSTANTIATE_TEST_SUITE_P(Suites, HardwareObjects,
                         ::testing::Values(Generation{emu::Suite::kGost, 13},
                                           Generation{emu::Suite::kDstu, 14}),
                         hardware_test::GenerationName);
// A derived fixture does not take over its base's instantiation, so it needs one of its own.
INSTANTIATE_TEST_SUITE_P(Suites, WrapBetweenTokens,
                         ::testing::Values(Generation{emu::Suite::kGost, 13},
                                           Generation{emu::Suite::kDstu, 14}),
                         hardware_test::GenerationName);

}  // namespace
