// Format, login and logout against emulated tokens of both suites: the
// token keeps the value Format sent and checks logins against it, counts
// failed tries in its flags, refuses a second login while its session lasts
// and forgets the session at logout or reset; and the reply rules of the
// login, with the token's replies spoilt by fault injection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/protocol/device_info.h"
#include "transport/protocol/secure_block.h"
#include "transport/login/session_escrow.h"
#include "transport/login/stored_password.h"
#include "transport/login/token_login.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

namespace {

namespace te = token_emulator;
namespace fs = std::filesystem;

constexpr char kReader[] = "ZVT V.Tok Nerit-1C emulated login";

struct TokenCase {
  const char* name;
  te::Suite suite;
  uint8_t version;
};

void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }

const TokenCase kTokens[] = {
    {"Gost", te::Suite::kGost, 13},
    {"Dstu", te::Suite::kDstu, 14},
};

te::TokenConfig Config(const TokenCase& c, const std::string& stateFile = {}) {
  te::TokenConfig config;
  config.suite = c.suite;
  config.version = c.version;
  config.password = "initial";
  config.stateFile = stateFile;
  return config;
}

uint32_t Format(TokenConnection* connection, const char* password) {
  return FormatsWithDstu(connection->version) ? FormatTokenKupyna(connection, password)
                                              : FormatTokenGost(connection, password);
}

class EmulatedLogin : public ::testing::TestWithParam<TokenCase> {
 protected:
  void SetUp() override { Open(Config(GetParam())); }
  void TearDown() override { CloseConnection(connection_); }

  void Open(const te::TokenConfig& config) {
    CloseConnection(connection_);
    connection_ = nullptr;
    pcsc_.reset();
    card_.reset();
    token_.reset();
    token_ = std::make_unique<te::EmulatedToken>(config);
    card_ = std::make_unique<fake_pcsc::EmulatedCard>(*token_);
    pcsc_ = std::make_unique<fake_pcsc::FakePcsc>();
    pcsc_->AddReader(kReader, card_.get());
    connection_ = OpenReaderContext(0);
    ASSERT_NE(connection_, nullptr);
    // As connection set-up leaves it.
    connection_->version = config.version;
    connection_->flags = config.suite == te::Suite::kDstu ? kDstuSuiteFlag : 0;
  }

  std::unique_ptr<te::EmulatedToken> token_;
  std::unique_ptr<fake_pcsc::EmulatedCard> card_;
  std::unique_ptr<fake_pcsc::FakePcsc> pcsc_;
  TokenConnection* connection_ = nullptr;
};

TEST_P(EmulatedLogin, TheConfiguredPasswordLogsInUntilAFormatReplacesIt) {
  ASSERT_EQ(LoginToken(connection_, "initial"), kStatusSuccess);
  EXPECT_TRUE(token_->SessionOpen());
  EXPECT_EQ(IsDstuSuite(connection_->flags), GetParam().suite == te::Suite::kDstu);
  ASSERT_EQ(LogoutToken(connection_), kStatusSuccess);
  EXPECT_FALSE(token_->SessionOpen());

  ASSERT_EQ(Format(connection_, "\xcd\xee\xe2\xe8\xe9"), kStatusSuccess);
  EXPECT_EQ(LoginToken(connection_, "initial"), kStatusWrongPassword);
  EXPECT_EQ(LoginToken(connection_, "\xcd\xee\xe2\xe8\xe9"), kStatusSuccess);
  EXPECT_EQ(connection_->sessionOpen, 1);
}

TEST_P(EmulatedLogin, ASecondLoginIsRefusedWhileTheSessionLastsAndAfterAResetItIsNot) {
  ASSERT_EQ(LoginToken(connection_, "initial"), kStatusSuccess);
  uint8_t first[32];
  std::memcpy(first, connection_->sessionKey, 32);
  connection_->sessionOpen = 0;
  EXPECT_EQ(LoginToken(connection_, "initial"), kStatusAlreadyAuthenticated);
  EXPECT_EQ(std::memcmp(first, connection_->sessionKey, 32), 0);

  token_->LoseSession();
  ASSERT_EQ(LoginToken(connection_, "initial"), kStatusSuccess);
  // Every login draws a fresh session key.
  EXPECT_NE(std::memcmp(first, connection_->sessionKey, 32), 0);
}

TEST_P(EmulatedLogin, FailedTriesAreCountedInTheFlagsUpToFifteenAndALoginClearsThem) {
  for (unsigned tries = 1; tries <= 16; ++tries) {
    ASSERT_EQ(LoginToken(connection_, "wrong"), kStatusWrongPassword);
    EXPECT_EQ(token_->FailedTries(), tries < 15 ? tries : 15u);
  }
  // The flags read before the login show the count the token had then.
  ASSERT_EQ(LoginToken(connection_, "initial"), kStatusSuccess);
  EXPECT_EQ(connection_->flags >> kFailedTriesShift, 15u);
  EXPECT_EQ(token_->FailedTries(), 0u);
}

TEST_P(EmulatedLogin, TheSessionKeyPassesToASecondConnectionThroughTheEscrow) {
  const bool dstu = GetParam().suite == te::Suite::kDstu;
  ASSERT_EQ(LoginToken(connection_, "initial"), kStatusSuccess);
  auto slot = std::make_unique<SessionSlot>();
  ASSERT_EQ((dstu ? EscrowSessionKeyDstu : EscrowSessionKeyGost)(slot.get(), "initial", connection_),
            kStatusSuccess);

  TokenConnection* second = OpenReaderContext(0);
  ASSERT_NE(second, nullptr);
  second->flags = connection_->flags;
  auto recover = dstu ? RecoverSessionKeyDstu : RecoverSessionKeyGost;
  EXPECT_EQ(recover("Initial", second, slot.get()), kStatusWrongPassword);
  ASSERT_EQ(recover("initial", second, slot.get()), kStatusSuccess);
  EXPECT_EQ(std::memcmp(second->sessionKey, connection_->sessionKey, 32), 0);

  // The joined connection keeps the password under the shared key.
  ASSERT_EQ(StorePassword("initial", second), kStatusSuccess);
  uint8_t password[65] = {};
  ASSERT_EQ((dstu ? FetchPasswordDstu : FetchPasswordGost)(second, password), kStatusSuccess);
  EXPECT_STREQ(reinterpret_cast<const char*>(password), "initial");
  CloseConnection(second);
}

TEST_P(EmulatedLogin, TheFormattedValueOutlivesTheTokensRestart) {
  // A name of its own: the same test of another build may run at the same time.
  const fs::path file =
      fs::temp_directory_path() /
      (std::string("vtok-login-") + GetParam().name + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".state");
  fs::remove(file);
  Open(Config(GetParam(), file.string()));
  ASSERT_EQ(Format(connection_, "after restart"), kStatusSuccess);

  Open(Config(GetParam(), file.string()));
  EXPECT_EQ(LoginToken(connection_, "initial"), kStatusWrongPassword);
  EXPECT_EQ(LoginToken(connection_, "after restart"), kStatusSuccess);
  CloseConnection(connection_);
  connection_ = nullptr;
  fs::remove(file);
}

struct ReplyFault {
  const char* name;
  const char* password;
  std::vector<te::Fault> faults;  // on the login command
  uint32_t expected;
};

te::Fault LoginFault(te::FaultKind kind, uint8_t value = 0) {
  te::Fault fault;
  fault.kind = kind;
  fault.value = value;
  return fault;
}

TEST_P(EmulatedLogin, ReplyRules) {
  const ReplyFault cases[] = {
      {"wrong password", "Initial", {}, kStatusWrongPassword},
      {"unprotected", "initial", {LoginFault(te::FaultKind::kReplyLevel, 0)},
       kStatusCorruptedRequest},
      {"wrong MAC", "initial", {LoginFault(te::FaultKind::kWrongMac)}, kStatusCorruptedRequest},
      {"level out of range", "initial", {LoginFault(te::FaultKind::kReplyLevel, 3)},
       kStatusCorruptedRequest},
      {"status before the MAC", "initial",
       {LoginFault(te::FaultKind::kForceStatus, kStatusWrongPassword), LoginFault(te::FaultKind::kWrongMac)},
       kStatusWrongPassword},
      {"status at level 0", "initial",
       {LoginFault(te::FaultKind::kForceStatus, kStatusNotAuthenticated), LoginFault(te::FaultKind::kReplyLevel, 0)},
       kStatusNotAuthenticated},
  };
  const uint8_t login = GetParam().suite == te::Suite::kDstu ? 0x81 : 0x01;
  for (const ReplyFault& c : cases) {
    SCOPED_TRACE(c.name);
    token_->LoseSession();
    for (te::Fault fault : c.faults) {
      fault.command = login;
      token_->InjectFault(fault);
    }
    connection_->flags = 0x00000010;
    std::memset(connection_->sessionKey, 0xA5, sizeof(connection_->sessionKey));

    EXPECT_EQ(LoginToken(connection_, c.password), c.expected);
    // Only the flags of the device information have changed.
    EXPECT_EQ(connection_->sessionOpen, 0);
    EXPECT_EQ(IsDstuSuite(connection_->flags), GetParam().suite == te::Suite::kDstu);
    const std::vector<uint8_t> untouched(32, 0xA5);
    EXPECT_EQ(std::vector<uint8_t>(connection_->sessionKey, connection_->sessionKey + 32), untouched);
  }
}

INSTANTIATE_TEST_SUITE_P(BothSuites, EmulatedLogin, ::testing::ValuesIn(kTokens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
