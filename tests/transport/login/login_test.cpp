// Format, login and logout against a scripted token: what goes on the wire
// and what the connection keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/common/hex.h"
#include "tests/transport/login/reference_hashes.h"
#include "tests/transport/login/scripted_token.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "transport/login/token_login.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::FakePcsc;

constexpr char kReader[] = "ZVT V.Tok Nerit-1C login";
constexpr char kPassword[] = "\xcf\xe0\xf0\xee\xeb\xfc 1251";

struct SuiteCase {
  const char* name;
  Suite suite;
  uint32_t flags;
  uint8_t version;
  TokenStatus (*format)(TokenConnection*, const char*);
  uint8_t formatCommand;
  uint8_t loginCommand;
  size_t blockSize;
};

const SuiteCase kGost{"Gost", Suite::kGost, 0x00000006, 13, FormatTokenGost, 0x0C, 0x01, 64};
const SuiteCase kDstu{"Dstu", Suite::kDstu, 0x08000002, 14, FormatTokenKupyna, 0x8C, 0x81, 76};

void PrintTo(const SuiteCase& c, std::ostream* out) { *out << c.name; }

std::string Hex(const uint8_t* data, size_t length = 32) { return BytesToHex(data, length); }
std::string Hex(const Value32& value) { return BytesToHex(value.data(), value.size()); }

class Login : public ::testing::TestWithParam<SuiteCase> {
 protected:
  void SetUp() override {
    token_.flags = GetParam().flags;
    token_.version = GetParam().version;
    pcsc_.AddReader(kReader, &token_.card);
    connection_ = OpenReaderContext(0);
    ASSERT_NE(connection_, nullptr);
    connection_->flags = GetParam().flags;
    std::memset(connection_->sessionKey, 0xA5, sizeof(connection_->sessionKey));
  }
  void TearDown() override { CloseConnection(connection_); }

  void Format(const char* password) {
    ASSERT_EQ(GetParam().format(connection_, password), kStatusSuccess);
    ASSERT_TRUE(token_.formatted);
  }

  // The connection has not taken a session key.
  void ExpectNoSession() {
    EXPECT_EQ(connection_->sessionOpen, 0);
    const uint8_t untouched[32] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                   0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                   0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_EQ(Hex(connection_->sessionKey), Hex(untouched));
  }

  ScriptedToken token_;
  FakePcsc pcsc_;
  TokenConnection* connection_ = nullptr;
};

TEST_P(Login, FormatAndLoginSendTheSameValueAndTheSessionKeyIsTaken) {
  Format(kPassword);
  const std::vector<uint8_t>& format = token_.requests.back();
  EXPECT_EQ(format.size(), GetParam().blockSize);
  EXPECT_EQ(format[1], GetParam().formatCommand);
  EXPECT_EQ(format[2], 0);  // level
  EXPECT_EQ(format[3], 0);  // parameter
  EXPECT_EQ(Hex(token_.storedValue), Hex(ReferenceChain(GetParam().suite, kPassword, 10000)));
  // Past the value, data and MAC are zero.
  EXPECT_EQ(std::vector<uint8_t>(format.begin() + 36, format.end()),
            std::vector<uint8_t>(format.size() - 36, 0));
  EXPECT_EQ(connection_->sessionOpen, 0);

  connection_->flags = 0;  // the login takes the suite from the device information
  ASSERT_EQ(LoginToken(connection_, kPassword), kStatusSuccess);
  const std::vector<uint8_t>& login = token_.requests.back();
  EXPECT_EQ(login.size(), GetParam().blockSize);
  EXPECT_EQ(login[1], GetParam().loginCommand);
  EXPECT_EQ(login[2], 2);
  ASSERT_EQ(token_.loginValues.size(), 1u);
  EXPECT_EQ(Hex(token_.loginValues[0]), Hex(token_.storedValue));
  // V10000 travels enciphered.
  EXPECT_NE(Hex(login.data() + 4), Hex(token_.storedValue));

  EXPECT_EQ(connection_->sessionOpen, 1);
  EXPECT_EQ(Hex(connection_->sessionKey), Hex(token_.sessionKey));
  EXPECT_EQ(connection_->flags, GetParam().flags);
}

// A reply protected at either level is taken; the fault rules are checked
// against the emulated token.
TEST_P(Login, TheReplyMayComeAtLevelOneOrTwo) {
  Format(kPassword);
  for (uint8_t level : {1, 2}) {
    SCOPED_TRACE(int{level});
    token_.sessionOpen = false;
    token_.replyLevel = level;
    connection_->sessionOpen = 0;
    ASSERT_EQ(LoginToken(connection_, kPassword), kStatusSuccess);
    EXPECT_EQ(connection_->sessionOpen, 1);
    EXPECT_EQ(Hex(connection_->sessionKey), Hex(token_.sessionKey));
  }
}

// The request sent back as its reply verifies in the DSTU suite (its MAC
// leaves the direction byte out); it carries the value sent, never a fresh
// session key, and is refused in both suites.
TEST_P(Login, ARequestSentBackAsTheReplyLogsNobodyIn) {
  Format(kPassword);
  token_.echoLogin = true;
  for (const char* password : {kPassword, "another password"}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(LoginToken(connection_, password), kStatusCorruptedRequest);
    ExpectNoSession();
  }
}

TEST_P(Login, PasswordsLongerThanTheStoredFieldAreRefusedBeforeAnyExchange) {
  const std::string longest(64, '\xff');
  const std::string tooLong(65, 'a');
  const size_t before = pcsc_.CallCount(Call::kTransmit);
  EXPECT_EQ(GetParam().format(connection_, tooLong.c_str()), kStatusInvalidParameter);
  EXPECT_EQ(LoginToken(connection_, tooLong.c_str()), kStatusInvalidParameter);
  EXPECT_EQ(pcsc_.CallCount(Call::kTransmit), before);
  EXPECT_FALSE(token_.formatted);
  ExpectNoSession();

  Format(longest.c_str());
  EXPECT_EQ(LoginToken(connection_, longest.c_str()), kStatusSuccess);
}

TEST_P(Login, AFailedExchangeChangesNothing) {
  Format(kPassword);
  // The device query, then the login request itself.
  for (unsigned skip : {0u, 1u}) {
    SCOPED_TRACE(skip);
    connection_->flags = 0x00000010;
    pcsc_.InjectFailure(Call::kTransmit, kPcscNotTransacted, skip);
    EXPECT_EQ(LoginToken(connection_, kPassword), kStatusSendFailed);
    ExpectNoSession();
    EXPECT_EQ(connection_->flags, skip == 0 ? 0x00000010u : GetParam().flags);
  }
}

TEST_P(Login, LogoutWipesTheKeyOnlyWhenTheTokenAgrees) {
  Format(kPassword);
  ASSERT_EQ(LoginToken(connection_, kPassword), kStatusSuccess);
  const Value32 key = token_.sessionKey;

  token_.logoutStatus = kStatusBusy;
  EXPECT_EQ(LogoutToken(connection_), kStatusBusy);
  pcsc_.InjectFailure(Call::kTransmit, kPcscNotTransacted);
  EXPECT_EQ(LogoutToken(connection_), kStatusSendFailed);
  EXPECT_EQ(connection_->sessionOpen, 1);
  EXPECT_EQ(Hex(connection_->sessionKey), Hex(key));

  token_.logoutStatus = 0;
  ASSERT_EQ(LogoutToken(connection_), kStatusSuccess);
  const std::vector<uint8_t>& logout = token_.requests.back();
  EXPECT_EQ(logout.size(), GetParam().blockSize);
  EXPECT_EQ(logout[1], 0x14);
  EXPECT_EQ(std::vector<uint8_t>(logout.begin() + 2, logout.end()),
            std::vector<uint8_t>(logout.size() - 2, 0));
  EXPECT_EQ(connection_->sessionOpen, 0);
  EXPECT_EQ(Hex(connection_->sessionKey), std::string(64, '0'));
  EXPECT_FALSE(token_.sessionOpen);
}

INSTANTIATE_TEST_SUITE_P(BothSuites, Login, ::testing::Values(kGost, kDstu),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoginFlags, NoFlagsIsKeptAsZeroAndLogsInWithTheGostChain) {
  ScriptedToken token;
  token.flags = 0xFFFFFFFF;
  FakePcsc pcsc;
  pcsc.AddReader(kReader, &token.card);
  TokenConnection* connection = OpenReaderContext(0);
  ASSERT_NE(connection, nullptr);
  token.storedValue = ReferenceChain(Suite::kGost, kPassword, 10000);

  EXPECT_EQ(LoginToken(connection, kPassword), kStatusSuccess);
  EXPECT_EQ(connection->flags, 0u);
  EXPECT_EQ(token.requests.back().size(), 64u);
  EXPECT_EQ(token.requests.back()[1], 0x01);
  CloseConnection(connection);
}

}  // namespace
