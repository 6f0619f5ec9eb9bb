// The session key published in a session slot under a hash of the password,
// and the password kept in a connection under its session key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "tests/common/hex.h"
#include "tests/transport/login/reference_hashes.h"
#include "transport/login/session_escrow.h"
#include "transport/login/stored_password.h"
#include "transport/protocol/token_status.h"

namespace {

struct EscrowSuite {
  const char* name;
  Suite suite;
  uint32_t flags;
  TokenStatus (*escrow)(SessionSlot*, const char*, TokenConnection*);
  TokenStatus (*recover)(const char*, TokenConnection*, const SessionSlot*);
  TokenStatus (*fetch)(TokenConnection*, uint8_t*);
};

const EscrowSuite kSuites[] = {
    {"Gost", Suite::kGost, 0, EscrowSessionKeyGost, RecoverSessionKeyGost, FetchPasswordGost},
    {"Dstu", Suite::kDstu, 0x08000000, EscrowSessionKeyDstu, RecoverSessionKeyDstu,
     FetchPasswordDstu},
};

void PrintTo(const EscrowSuite& s, std::ostream* out) { *out << s.name; }

// The bytes deciphered in ECB under the key with the suite's cipher, through
// the public cipher interfaces.
std::vector<uint8_t> Decipher(Suite suite, const uint8_t* key, const uint8_t* data, size_t length) {
  std::vector<uint8_t> bytes(data, data + length);
  if (suite == Suite::kGost) {
    Gost28147Context context;
    std::memset(&context, 0, sizeof(context));
    Gost28147SetParam(&context, DefaultDKE, kGost28147ParamDke);
    Gost28147SetParam(&context, key, kGost28147ParamKey);
    Gost28147DecryptEcb(bytes.data(), static_cast<uint32_t>(length / 8), &context);
    return bytes;
  }
  KalynaContext* context = KalynaNew();
  const uint32_t bits = 256;
  KalynaSetParam(context, &bits, kKalynaParamBlockBits);
  KalynaSetParam(context, &bits, kKalynaParamKeyBits);
  KalynaSetParam(context, key, kKalynaParamKey);
  KalynaDecryptEcb(bytes.data(), static_cast<uint32_t>(length / 32), context);
  KalynaFree(context);
  return bytes;
}

std::string Hex(const uint8_t* data, size_t length = 32) { return BytesToHex(data, length); }

class Escrow : public ::testing::TestWithParam<EscrowSuite> {
 protected:
  void SetUp() override {
    connection_->flags = GetParam().flags;
    for (size_t i = 0; i < 32; ++i) connection_->sessionKey[i] = static_cast<uint8_t>(0x11 * i + 5);
  }

  std::unique_ptr<SessionSlot> slot_ = std::make_unique<SessionSlot>();
  std::unique_ptr<TokenConnection> connection_ = std::make_unique<TokenConnection>();
  std::unique_ptr<TokenConnection> joiner_ = std::make_unique<TokenConnection>();
};

TEST_P(Escrow, WrapsTheKeyUnderTheSingleHashOfThePassword) {
  const std::string password = "\xcf\xe0\xf0\xee\xeb\xfc";
  ASSERT_EQ(GetParam().escrow(slot_.get(), password.c_str(), connection_.get()), kStatusSuccess);

  const Value32 check = ReferenceHash(GetParam().suite, connection_->sessionKey, 32);
  EXPECT_EQ(Hex(slot_->checkValue), Hex(check.data()));
  const Value32 wrappingKey = ReferenceHash(GetParam().suite, password);
  EXPECT_EQ(BytesToHex(Decipher(GetParam().suite, wrappingKey.data(), slot_->wrappedSessionKey, 32)),
            Hex(connection_->sessionKey));
}

TEST_P(Escrow, RecoveryWithTheRightPasswordOnlyRestoresTheKey) {
  for (const std::string& password : {std::string(), std::string("pass"), std::string(64, 'z')}) {
    SCOPED_TRACE(password);
    ASSERT_EQ(GetParam().escrow(slot_.get(), password.c_str(), connection_.get()), kStatusSuccess);

    std::memset(joiner_->sessionKey, 0x77, 32);
    for (const std::string& wrong : {password + " ", std::string("Pass"), std::string(65, 'z')}) {
      EXPECT_EQ(GetParam().recover(wrong.c_str(), joiner_.get(), slot_.get()), kStatusWrongPassword);
      EXPECT_EQ(Hex(joiner_->sessionKey), std::string(64, '7'));
    }
    ASSERT_EQ(GetParam().recover(password.c_str(), joiner_.get(), slot_.get()), kStatusSuccess);
    EXPECT_EQ(Hex(joiner_->sessionKey), Hex(connection_->sessionKey));
    EXPECT_EQ(joiner_->sessionOpen, 0);  // the caller's to set
  }
}

TEST_P(Escrow, AStaleCheckValueRefusesEveryPassword) {
  ASSERT_EQ(GetParam().escrow(slot_.get(), "pass", connection_.get()), kStatusSuccess);
  slot_->checkValue[31] ^= 1;
  EXPECT_EQ(GetParam().recover("pass", joiner_.get(), slot_.get()), kStatusWrongPassword);
}

TEST_P(Escrow, StoredPasswordFillsTheFieldAndComesBackWithATerminator) {
  const std::string longest(64, '\xb3');
  ASSERT_EQ(StorePassword(longest.c_str(), connection_.get()), kStatusSuccess);
  // The field holds the password enciphered under the session key in the
  // connection's suite (8 GOST blocks or 2 Kalyna blocks).
  EXPECT_EQ(BytesToHex(Decipher(GetParam().suite, connection_->sessionKey,
                                connection_->storedPassword, 64)),
            Hex(reinterpret_cast<const uint8_t*>(longest.data()), 64));

  uint8_t out[65] = {};
  ASSERT_EQ(GetParam().fetch(connection_.get(), out), kStatusSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), longest);

  // A short one is padded with zeros.
  ASSERT_EQ(StorePassword("ab", connection_.get()), kStatusSuccess);
  uint8_t padded[64] = {'a', 'b'};
  ASSERT_EQ(GetParam().fetch(connection_.get(), out), kStatusSuccess);
  EXPECT_EQ(Hex(out, 64), Hex(padded, 64));

  // Under a new session key the old copy no longer deciphers.
  connection_->sessionKey[0] ^= 1;
  ASSERT_EQ(GetParam().fetch(connection_.get(), out), kStatusSuccess);
  EXPECT_NE(Hex(out, 64), Hex(padded, 64));
}

TEST_P(Escrow, APasswordLongerThanTheFieldIsRefusedAndNothingIsWritten) {
  ASSERT_EQ(StorePassword("kept", connection_.get()), kStatusSuccess);
  uint8_t before[64];
  std::memcpy(before, connection_->storedPassword, 64);
  const std::string tooLong(65, 'x');
  EXPECT_EQ(StorePassword(tooLong.c_str(), connection_.get()), kStatusInvalidParameter);
  EXPECT_EQ(Hex(connection_->storedPassword, 64), Hex(before, 64));
}

INSTANTIATE_TEST_SUITE_P(BothSuites, Escrow, ::testing::ValuesIn(kSuites),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
