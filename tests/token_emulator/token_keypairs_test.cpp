// The key-pair commands as the host sends them: chunked reads and writes in
// both block sizes, generation on every curve the token takes, the older
// tokens' path through the key material, erasing, and what is kept.
#include "tools/token-emulator/token_keypairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/hex.h"
#include "tests/token_emulator/sealed_exchange.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_curves.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "tools/token-emulator/token_state.h"

namespace te = token_emulator;
using sealed_exchange::Call;
using sealed_exchange::Key;
using sealed_exchange::kZeroKey;

namespace {

constexpr size_t kGost = 64;
constexpr size_t kDstu = 76;
const Key kSession(32, 0x3C);

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + 13 * i);
  return out;
}

// Private keys below the order of the 257-bit curve (index 6).
const std::vector<uint8_t> kSigningKey = Pattern(31, 0x29);
const std::vector<uint8_t> kAgreementKey = Pattern(31, 0x61);

std::vector<uint8_t> Block(size_t curve) {
  std::vector<uint8_t> block(te::kParameterBlockSize);
  EXPECT_TRUE(te::CurveParameterBlock(curve, block.data())) << curve;
  return block;
}

std::vector<uint8_t> PublicKey(size_t curve, const std::vector<uint8_t>& privateKey, size_t size) {
  std::vector<uint8_t> key(72);
  EXPECT_TRUE(te::Dstu4145PublicKey(curve, privateKey.data(), privateKey.size(), key.data()));
  key.resize(size);
  return key;
}

class KeyToken {
 public:
  explicit KeyToken(te::TokenConfig config, bool session = true) : token(config) {
    blockSize = config.suite == te::Suite::kDstu ? kDstu : kGost;
    payload = blockSize == kDstu ? 64 : 56;
    token.PowerOn();
    if (session) token.OpenSession(kSession.data());
    key = session ? kSession : kZeroKey;
  }

  sealed_exchange::Result Send(uint8_t command, uint8_t parameter, const std::vector<uint8_t>& data = {}) {
    return Call(token, blockSize, command, 2, parameter, data, key);
  }

  // Sends a value chunk by chunk; the status of the first chunk that fails,
  // or of the last.
  uint8_t Write(uint8_t command, uint8_t option, const std::vector<uint8_t>& value) {
    sealed_exchange::Result r;
    for (size_t chunk = 0; chunk * payload < value.size(); ++chunk) {
      r = Send(command, static_cast<uint8_t>(option | chunk), Piece(value, chunk));
      EXPECT_TRUE(r.opens && r.level == 2) << int{command} << " chunk " << chunk;
      if (r.status != 0) break;
    }
    return r.status;
  }

  // Reads a value of `size` bytes chunk by chunk, last chunk first; the
  // status of a chunk that fails stops it.
  uint8_t Read(uint8_t command, size_t size, std::vector<uint8_t>& value) {
    value.assign(size, 0);
    const size_t chunks = (size + payload - 1) / payload;
    for (size_t chunk = chunks; chunk-- > 0;) {
      sealed_exchange::Result r = Send(command, static_cast<uint8_t>(chunk));
      EXPECT_TRUE(r.opens && r.level == 2) << int{command} << " chunk " << chunk;
      if (r.status != 0) return r.status;
      const size_t at = chunk * payload;
      const size_t n = std::min(payload, size - at);
      std::copy_n(r.data.begin(), n, value.begin() + static_cast<long>(at));
      EXPECT_TRUE(std::all_of(r.data.begin() + static_cast<long>(n), r.data.end(), [](uint8_t b) { return b == 0; }))
          << "zero tail of chunk " << chunk;
    }
    return 0;
  }

  std::vector<uint8_t> Piece(const std::vector<uint8_t>& value, size_t chunk) const {
    const size_t at = chunk * payload;
    return {value.begin() + static_cast<long>(at), value.begin() + static_cast<long>(std::min(value.size(), at + payload))};
  }

  te::EmulatedToken token;
  size_t blockSize = kGost;
  size_t payload = 56;
  Key key;
};

te::TokenConfig Config(te::Suite suite, bool keys = true, uint8_t version = 0) {
  te::TokenConfig c;
  c.suite = suite;
  c.version = version != 0 ? version : suite == te::Suite::kDstu ? 14 : 13;
  if (keys) {
    c.crypto.signingKey = kSigningKey;
    c.crypto.agreementKey = kAgreementKey;
  }
  return c;
}

// A signature by the token's signing key verifies under this public key.
bool SignsFor(KeyToken& t, size_t curve, std::vector<uint8_t> publicKey) {
  publicKey.resize(72, 0);
  const std::vector<uint8_t> hash = Pattern(32, 0x5E);
  std::vector<uint8_t> signature(144);
  for (size_t chunk = 0; chunk * t.payload < signature.size(); ++chunk) {
    sealed_exchange::Result r = t.Send(te::kCmdSign, static_cast<uint8_t>(chunk), hash);
    if (r.status != 0) return false;
    std::copy_n(r.data.begin(), std::min(t.payload, 144 - chunk * t.payload),
                signature.begin() + static_cast<long>(chunk * t.payload));
  }
  return te::Dstu4145Verify(curve, publicKey.data(), hash.data(), signature.data());
}

#define SKIP_WITHOUT_CURVES() \
  if (!te::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here"

}  // namespace

// The token derives each block's base point itself; it must be the
// published compressed point of the curve.
TEST(TokenKeyPairs, ParameterBlocksCarryThePublishedBasePoints) {
  SKIP_WITHOUT_CURVES();
  const char* const kPoints[te::kTokenCurveCount] = {
      "2E2F85F5DD74CE983A5C4237229DAF8A3F35823BE",
      "7A1F6653786A68192803910A3D30B2A2018B21CD54",
      "4D41A619BCC6EADF0448FA22FAD567A9181D37389CA",
      "6BA06FE51464B2BD26DC57F48819BA9954667022C7D02",
      "714114B762F2FF4A7912A6D2AC58B9B5C2FCFE76DAEB7128",
      "3FCDA526B6CDF83BA1118DF35B3C31761D3545F32728D003EEB25EFE96",
      "2A29EF207D0E9B6C55CD260B306C7E007AC491CA1B10C62334A9E8DCD8D20FB6",
      "216EE8B189D291A0224984C1E92F1D16BF75CCD825A087A239B276D3167743C52C02D6E7232AA",
      "324A6EDDD512F08C49A99AE0D3F961197A76413E7BE81A400CA681E09639B5FE12E59A109F78BF4A373541B3B9A0",
      "1A62BA79D98133A16BBAE7ED9A8E03C32E0824D57AEF72F88986874E5AAE49C27BED49A2A95058068426C2171E99FD3B43C5947C857C",
      "770b787fede809a9914d17857bf7ca0ebd826fc1f5e2901dcd8541002c83605d45decd24538e5f8c668ad07e7a9824c808"
      "7339ca8b66b5da9e12e028afc5765bc9cdeff87e",
  };
  for (size_t curve = 0; curve < te::kTokenCurveCount; ++curve) {
    const std::string digits = kPoints[curve];
    const std::string hex = (digits.size() % 2 != 0 ? "0" : "") + digits;
    std::vector<uint8_t> expected = HexToBytes(hex);
    std::reverse(expected.begin(), expected.end());
    expected.resize(72, 0);
    const std::vector<uint8_t> block = Block(curve);
    EXPECT_EQ(BytesToHex(block.data() + te::kBlockPointOffset, 72), BytesToHex(expected)) << "curve " << curve;
    size_t recognised = 99;
    EXPECT_TRUE(te::RecogniseParameterBlock(block.data(), recognised));
    EXPECT_EQ(recognised, curve);
  }
}

// Every read of both suites, each chunk asked for on its own (last first):
// chunk counts, the values, the zero tail, 8 past the end; no session needed.
TEST(TokenKeyPairs, ReadsServeEveryChunkOnItsOwnWithoutASession) {
  SKIP_WITHOUT_CURVES();
  struct Case {
    uint8_t command;
    std::vector<uint8_t> value;
    size_t gostChunks, dstuChunks;
  } cases[] = {
      {te::kCmdReadSigningPublicKey, PublicKey(6, kSigningKey, 64), 2, 1},
      {te::kCmdReadSigningParameters, Block(6), 5, 4},
      {te::kCmdReadAgreementPublicKey, PublicKey(6, kAgreementKey, 72), 2, 2},
      {te::kCmdReadAgreementParameters, Block(6), 5, 4},
  };
  for (te::Suite suite : {te::Suite::kGost, te::Suite::kDstu}) {
    for (const Case& c : cases) {
      KeyToken t(Config(suite), false);
      std::vector<uint8_t> value;
      ASSERT_EQ(t.Read(c.command, c.value.size(), value), 0) << int{c.command};
      EXPECT_EQ(BytesToHex(value), BytesToHex(c.value)) << int{c.command};
      const size_t chunks = suite == te::Suite::kDstu ? c.dstuChunks : c.gostChunks;
      EXPECT_EQ(t.token.CountCommand(c.command), chunks) << int{c.command};
      EXPECT_EQ(t.Send(c.command, static_cast<uint8_t>(chunks)).status, 8) << int{c.command};
    }
  }
}

TEST(TokenKeyPairs, AbsentKeysAnswer26Sealed) {
  for (bool session : {false, true}) {
    KeyToken t(Config(te::Suite::kGost, false), session);
    for (uint8_t command : {te::kCmdReadSigningPublicKey, te::kCmdReadSigningParameters,
                            te::kCmdReadAgreementPublicKey, te::kCmdReadAgreementParameters}) {
      sealed_exchange::Result r = t.Send(command, 0);
      EXPECT_EQ(r.status, 26) << int{command};
      EXPECT_EQ(r.level, 2) << int{command};
      EXPECT_TRUE(r.opens) << int{command};
      EXPECT_EQ(r.data, std::vector<uint8_t>(56, 0)) << int{command};
    }
  }
}

// Generation from the block the host sends, on each curve the token takes:
// the ten standard curves for either key, the 571-bit set for agreement
// only. The block comes back as sent, and the keys work.
TEST(TokenKeyPairs, GenerationOnEachCurve) {
  SKIP_WITHOUT_CURVES();
  for (size_t curve = 0; curve < te::kTokenCurveCount; ++curve) {
    for (bool signing : {true, false}) {
      const te::Suite suite = curve % 2 == 0 ? te::Suite::kGost : te::Suite::kDstu;
      KeyToken t(Config(suite, false));
      std::vector<uint8_t> block = Block(curve);
      block[te::kBlockCofactorOffset] = 0;  // not compared, kept as sent
      const uint8_t command = signing ? te::kCmdGenerateSigningKey : te::kCmdGenerateAgreementKey;
      const uint8_t option = signing ? 0 : te::kOptionAgreementGeneration;
      const uint8_t status = t.Write(command, option, block);
      if (signing && curve == te::kCurve571) {
        EXPECT_EQ(status, 34) << "a signing public key has 64 bytes";
        continue;
      }
      ASSERT_EQ(status, 0) << "curve " << curve << (signing ? " signing" : " agreement");
      std::vector<uint8_t> parameters, publicKey;
      ASSERT_EQ(t.Read(signing ? te::kCmdReadSigningParameters : te::kCmdReadAgreementParameters, 240, parameters), 0);
      EXPECT_EQ(parameters, block) << curve;
      ASSERT_EQ(t.Read(signing ? te::kCmdReadSigningPublicKey : te::kCmdReadAgreementPublicKey, signing ? 64 : 72,
                       publicKey),
                0);
      if (signing) {
        EXPECT_TRUE(SignsFor(t, curve, publicKey)) << curve;
        EXPECT_EQ(t.Send(te::kCmdReadAgreementPublicKey, 0).status, 26) << "option 0: one key only";
      } else {
        const std::vector<uint8_t> peer = Pattern(20, 0x61);  // below every curve's order
        uint8_t shared[72];
        EXPECT_TRUE(te::Dstu4145SharedX(curve, peer.data(), peer.size(), publicKey.data(), shared))
            << "the public key is a point of curve " << curve;
      }
    }
  }
}

TEST(TokenKeyPairs, OtherBlocksAnswer34) {
  SKIP_WITHOUT_CURVES();
  struct Case {
    const char* name;
    size_t at;
  } cases[] = {{"degree", te::kBlockDegreeOffset}, {"exponent", te::kBlockExponentsOffset + 4},
               {"A", te::kBlockAOffset},           {"B", te::kBlockBOffset + 3},
               {"order", te::kBlockOrderOffset},   {"base point", te::kBlockPointOffset + 71}};
  for (const Case& c : cases) {
    KeyToken t(Config(te::Suite::kDstu, false));
    std::vector<uint8_t> block = Block(5);
    block[c.at] ^= 0x01;
    EXPECT_EQ(t.Write(te::kCmdGenerateAgreementKey, te::kOptionAgreementGeneration, block), 34) << c.name;
    EXPECT_EQ(t.Send(te::kCmdReadAgreementParameters, 0).status, 26) << c.name;
  }
}

// Option 0x40 also makes the pair the agreement key.
TEST(TokenKeyPairs, SigningGenerationWithTheAgreementKey) {
  SKIP_WITHOUT_CURVES();
  KeyToken t(Config(te::Suite::kGost, false));
  ASSERT_EQ(t.Write(te::kCmdGenerateSigningKey, te::kOptionWithAgreementKey, Block(3)), 0);
  std::vector<uint8_t> signing, agreement, parameters;
  ASSERT_EQ(t.Read(te::kCmdReadSigningPublicKey, 64, signing), 0);
  ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, agreement), 0);
  ASSERT_EQ(t.Read(te::kCmdReadAgreementParameters, 240, parameters), 0);
  signing.resize(72, 0);
  EXPECT_EQ(agreement, signing);
  EXPECT_EQ(parameters, Block(3));
  const std::vector<te::JournalEntry> journal = t.token.Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().operation, te::kJournalKeysGenerated);
  EXPECT_EQ(journal.back().detail, te::kJournalSigningKey | te::kJournalAgreementKey);
}

// A chunked write changes nothing until its last chunk; its chunks follow
// one another under one command and option, the last may come again.
TEST(TokenKeyPairs, ChunkedWritesTakeEffectAfterTheLastChunk) {
  SKIP_WITHOUT_CURVES();
  KeyToken t(Config(te::Suite::kGost));
  std::vector<uint8_t> before;
  ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, before), 0);
  const std::vector<uint8_t> block = Block(0);
  const uint8_t option = te::kOptionAgreementGeneration;
  for (uint8_t chunk = 0; chunk < 4; ++chunk) {
    ASSERT_EQ(t.Send(te::kCmdGenerateAgreementKey, option | chunk, t.Piece(block, chunk)).status, 0) << int{chunk};
  }
  std::vector<uint8_t> now;
  ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, now), 0);
  EXPECT_EQ(now, before) << "four of five chunks in";
  ASSERT_EQ(t.Read(te::kCmdReadAgreementParameters, 240, now), 0);
  EXPECT_EQ(now, Block(6));
  EXPECT_EQ(t.Send(te::kCmdGenerateSigningKey, 4, t.Piece(block, 4)).status, 8) << "another command's chunk";

  struct Step {
    uint8_t chunk;
    uint8_t status;
  } steps[] = {{0, 0}, {1, 0}, {1, 0}, {3, 8}, {2, 0}, {3, 0}, {4, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(t.Send(te::kCmdGenerateAgreementKey, option | s.chunk, t.Piece(block, s.chunk)).status, s.status)
        << int{s.chunk};
  }
  ASSERT_EQ(t.Read(te::kCmdReadAgreementParameters, 240, now), 0);
  EXPECT_EQ(now, block);
  EXPECT_EQ(t.Send(te::kCmdGenerateAgreementKey, option | 5).status, 8) << "past the block";
}

// Tokens below version 3: the fresh private key goes to the key material,
// and the host writes both keys back from it.
TEST(TokenKeyPairs, OlderPathWritesBothKeysFromTheKeyMaterial) {
  SKIP_WITHOUT_CURVES();
  KeyToken t(Config(te::Suite::kGost, false, 2));
  const std::vector<uint8_t> block = Block(4);
  ASSERT_EQ(t.Write(te::kCmdGenerateSigningKey, te::kOptionWithAgreementKey | te::kOptionToKeyMaterial, block), 0);
  EXPECT_EQ(t.Send(te::kCmdReadSigningPublicKey, 0).status, 26) << "no key installed yet";
  std::vector<uint8_t> material;
  ASSERT_EQ(t.Read(te::kCmdReadKeyMaterial, 64, material), 0);
  ASSERT_EQ(t.Send(te::kCmdEraseSigningKey, 0).status, 0);
  std::vector<uint8_t> withKey64 = block;
  withKey64.insert(withKey64.end(), material.begin(), material.end());
  ASSERT_EQ(t.Write(te::kCmdWriteSigningKey, 0, withKey64), 0);
  std::vector<uint8_t> withKey72 = withKey64;
  withKey72.resize(240 + 72, 0);
  ASSERT_EQ(t.Write(te::kCmdWriteAgreementKey, 0, withKey72), 0);

  std::vector<uint8_t> signing, agreement;
  ASSERT_EQ(t.Read(te::kCmdReadSigningPublicKey, 64, signing), 0);
  ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, agreement), 0);
  EXPECT_EQ(agreement, PublicKey(4, material, 72));
  EXPECT_TRUE(SignsFor(t, 4, signing));
  EXPECT_EQ(t.token.Journal().back().operation, te::kJournalKeysWritten);
}

TEST(TokenKeyPairs, WritesRefuseKeysOutOfRangeAndTooLargeCurves) {
  SKIP_WITHOUT_CURVES();
  KeyToken t(Config(te::Suite::kDstu));
  std::vector<uint8_t> tooLarge = Block(6);
  tooLarge.resize(240 + 64, 0xFF);
  EXPECT_EQ(t.Write(te::kCmdWriteSigningKey, 0, tooLarge), 8) << "d >= n";
  std::vector<uint8_t> zero = Block(6);
  zero.resize(240 + 72, 0);
  EXPECT_EQ(t.Write(te::kCmdWriteAgreementKey, 0, zero), 8) << "d = 0";
  std::vector<uint8_t> on571 = Block(te::kCurve571);
  on571.resize(240 + 64, 0x01);
  EXPECT_EQ(t.Write(te::kCmdWriteSigningKey, 0, on571), 34);
  on571.resize(240 + 72, 0x01);
  EXPECT_EQ(t.Write(te::kCmdWriteAgreementKey, 0, on571), 0);
  std::vector<uint8_t> value;
  EXPECT_EQ(t.Read(te::kCmdReadSigningPublicKey, 64, value), 0) << "the failed writes left the key";
  EXPECT_EQ(value, PublicKey(6, kSigningKey, 64));
}

// Erase takes one key and its block; a format takes both. Changes need the
// session; every key command's reply is sealed.
TEST(TokenKeyPairs, EraseTakesOneKeyAndFormatBoth) {
  SKIP_WITHOUT_CURVES();
  {
    KeyToken outside(Config(te::Suite::kGost), false);
    EXPECT_EQ(outside.Send(te::kCmdEraseSigningKey, 0).status, 21);
    EXPECT_EQ(outside.Write(te::kCmdGenerateAgreementKey, te::kOptionAgreementGeneration, Block(0)), 21);
  }
  KeyToken t(Config(te::Suite::kGost));
  ASSERT_EQ(t.Send(te::kCmdEraseSigningKey, 0).status, 0);
  EXPECT_EQ(t.Send(te::kCmdReadSigningPublicKey, 0).status, 26);
  EXPECT_EQ(t.Send(te::kCmdReadSigningParameters, 0).status, 26);
  EXPECT_EQ(t.Send(te::kCmdSign, 0, Pattern(32, 1)).status, 26);
  EXPECT_EQ(t.Send(te::kCmdReadAgreementPublicKey, 0).status, 0);
  EXPECT_EQ(t.Send(te::kCmdEraseSigningKey, 0).status, 0) << "erasing an absent key";

  ASSERT_EQ(Call(t.token, kGost, 0x0C, 0, 0, Pattern(32, 9)).status, 0) << "Format";
  t.key = kZeroKey;
  EXPECT_EQ(t.Send(te::kCmdReadAgreementPublicKey, 0).status, 26);
  EXPECT_EQ(t.Send(te::kCmdReadAgreementParameters, 0).status, 26);
}

class KeyStateFile : public testing::Test {
 protected:
  void SetUp() override {
    // A file of the test's own: ctest runs the cases of this fixture, and the
    // same test of another build, at the same time.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("vtok-keypairs-") + info->name() + "-" +
                             std::to_string(std::hash<std::string>{}(
                                 std::filesystem::current_path().string()));
    path_ = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_;
};

TEST_F(KeyStateFile, KeysAndBlocksLiveInTheStateFile) {
  SKIP_WITHOUT_CURVES();
  te::TokenConfig config = Config(te::Suite::kGost, false);
  config.stateFile = path_;
  std::vector<uint8_t> generated;
  {
    KeyToken t(config);
    ASSERT_EQ(t.Write(te::kCmdGenerateAgreementKey, te::kOptionAgreementGeneration, Block(te::kCurve571)), 0);
    ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, generated), 0);
  }
  config.crypto.agreementKey = kAgreementKey;  // the file wins
  KeyToken t(config, false);
  std::vector<uint8_t> value;
  ASSERT_EQ(t.Read(te::kCmdReadAgreementPublicKey, 72, value), 0);
  EXPECT_EQ(value, generated);
  ASSERT_EQ(t.Read(te::kCmdReadAgreementParameters, 240, value), 0);
  EXPECT_EQ(value, Block(te::kCurve571));
  EXPECT_EQ(t.Send(te::kCmdReadSigningPublicKey, 0).status, 26);
}

// A state file written before the token kept its keys takes them from the
// config, as the token did then.
TEST_F(KeyStateFile, OlderStateFilesKeepTheConfiguredKeys) {
  SKIP_WITHOUT_CURVES();
  te::TokenConfig config = Config(te::Suite::kGost);
  std::string error;
  ASSERT_TRUE(te::SaveState(path_, te::InitialState(te::TokenConfig{}), error)) << error;
  std::ifstream in(path_);
  std::stringstream older;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("signing-key", 0) != 0 && line.rfind("agreement-key", 0) != 0) older << line << '\n';
  }
  in.close();
  std::ofstream(path_) << older.str();
  config.stateFile = path_;
  KeyToken t(config, false);
  EXPECT_EQ(t.token.StateError(), "");
  std::vector<uint8_t> value;
  ASSERT_EQ(t.Read(te::kCmdReadSigningPublicKey, 64, value), 0);
  EXPECT_EQ(value, PublicKey(6, kSigningKey, 64));
}
