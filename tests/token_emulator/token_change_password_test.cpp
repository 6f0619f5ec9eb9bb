// ChangePassword in both suites: checked under the session key, the new
// value stored, the session and its key kept, journalled, sealed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kupyna/kupyna.h"
#include "tests/token_emulator/sealed_exchange.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_memory.h"
#include "tools/token-emulator/token_password.h"

namespace te = token_emulator;
using sealed_exchange::Call;
using sealed_exchange::Key;
using sealed_exchange::kZeroKey;

namespace {

struct Suite {
  te::Suite suite;
  uint8_t version;
  size_t blockSize;
  uint8_t login;
  uint8_t change;
};
constexpr Suite kSuites[] = {
    {te::Suite::kGost, 13, 64, te::kCmdLogin, te::kCmdChangePassword},
    {te::Suite::kDstu, 14, 76, te::kCmdLoginDstu, te::kCmdChangePasswordDstu},
};

std::vector<uint8_t> Value(te::Suite suite, const std::string& password) {
  std::vector<uint8_t> value(32);
  te::DerivePasswordValue(suite, reinterpret_cast<const uint8_t*>(password.data()), password.size(), value.data());
  return value;
}

// The login key: the chain's hash of the value.
Key LoginKey(te::Suite suite, const std::vector<uint8_t>& value) {
  Key key(32);
  if (suite == te::Suite::kGost) {
    Gost34311Context hash;
    std::memset(&hash, 0, sizeof hash);
    const uint8_t start[32] = {};
    Gost34311SetParam(&hash, DefaultDKE, kGost34311ParamDke);
    Gost34311SetParam(&hash, start, kGost34311ParamHash);
    Gost34311Update(value.data(), 32, &hash);
    Gost34311Final(&hash);
    Gost34311GetParam(&hash, key.data(), kGost34311ParamHash);
    return key;
  }
  KupynaContext* hash = KupynaNew();
  const uint32_t bits = 256;
  KupynaSetParam(hash, &bits, kKupynaParamHashBits);
  KupynaUpdate(value.data(), 256, 0, hash);
  KupynaFinal(hash);
  KupynaGetParam(hash, key.data(), kKupynaParamValue);
  KupynaFree(hash);
  return key;
}

// Logs in with a value: the session key, or empty with the status.
Key Login(te::EmulatedToken& token, const Suite& s, const std::vector<uint8_t>& value, uint8_t& status) {
  const Key key = LoginKey(s.suite, value);
  sealed_exchange::Result r = Call(token, s.blockSize, s.login, 2, 0, value, key);
  status = r.status;
  if (r.status != 0 || !r.opens) return {};
  return Key(r.data.begin(), r.data.begin() + 32);
}

}  // namespace

TEST(TokenChangePassword, NewValueStoredSessionKept) {
  for (const Suite& s : kSuites) {
    te::TokenConfig c;
    c.suite = s.suite;
    c.version = s.version;
    c.password = "old password";
    te::EmulatedToken token(c);
    token.PowerOn();
    const std::vector<uint8_t> oldValue = Value(s.suite, "old password");
    const std::vector<uint8_t> newValue = Value(s.suite, "new password");
    uint8_t status = 0;
    const Key session = Login(token, s, oldValue, status);
    ASSERT_EQ(status, 0);

    sealed_exchange::Result r = Call(token, s.blockSize, s.change, 2, 0, newValue, kZeroKey, session);
    EXPECT_EQ(r.status, 40) << "under a key the token does not hold";
    EXPECT_TRUE(r.opens) << "refused under the session key";
    r = Call(token, s.blockSize, s.change, 2, 0, newValue, session);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.level, 2);
    EXPECT_TRUE(r.opens);
    EXPECT_EQ(token.Journal().back().operation, te::kJournalPasswordChanged);
    EXPECT_TRUE(token.SessionOpen());
    EXPECT_EQ(Call(token, s.blockSize, te::kCmdReadPage, 2, 200, {}, session).status, 0)
        << "the session key still serves";

    EXPECT_EQ(Call(token, s.blockSize, te::kCmdLogout, 0, 0).status, 0);
    EXPECT_EQ(Call(token, s.blockSize, s.change, 2, 0, newValue).status, 21) << "no session";
    Login(token, s, oldValue, status);
    EXPECT_EQ(status, 23) << "the old password";
    Login(token, s, newValue, status);
    EXPECT_EQ(status, 0) << "the new password";
    EXPECT_EQ(token.FailedTries(), 0u);
  }
}
