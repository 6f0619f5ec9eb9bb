// The session steps in one process against emulated tokens behind the
// in-process PC/SC: what a reconnect does with the host's handles and with a
// token that turns up behind another reader, what recovery leaves alone,
// and the password change's refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/pcsc.h"
#include "tests/transport/session/session_setup.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/token_reader.h"
#include "transport/session/password_change.h"
#include "transport/session/session_recovery.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace session_test {
namespace {

namespace te = token_emulator;

constexpr char kPassword[] = "12345678";
constexpr uint8_t kChangePassword = 0x3C;

class SessionSteps : public ::testing::Test {
 protected:
  SessionSteps() : token_(Config(100001)), other_(Config(300003)), card_(token_), otherCard_(other_) {
    std::snprintf(tag_, sizeof tag_, "%d", static_cast<int>(getpid()));
    std::snprintf(suffix_, sizeof suffix_, ".steps%d", static_cast<int>(getpid()));
    SetSharedObjectNameSuffixForTesting(suffix_);
  }
  ~SessionSteps() override {
    ReleaseTransportObjects();
    SetSharedObjectNameSuffixForTesting("");
  }
  static te::TokenConfig Config(uint32_t serial) {
    te::TokenConfig config;
    config.serial = serial;
    return config;
  }
  std::string Reader(const char* name) const { return std::string("ZVT V.Tok Nerit-1C ") + name + tag_; }
  // A connection in the token's session, as Open leaves it.
  TokenConnection* OpenSession() {
    TokenConnection* connection = SetUpConnection(0);
    if (connection != nullptr && OpenUserSession(connection, kPassword) != kStatusSuccess) {
      ADD_FAILURE() << "no session";
      CloseConnection(connection);
      return nullptr;
    }
    return connection;
  }

  te::EmulatedToken token_;
  te::EmulatedToken other_;
  fake_pcsc::EmulatedCard card_;
  fake_pcsc::EmulatedCard otherCard_;
  fake_pcsc::FakePcsc pcsc_;
  char tag_[16] = "";
  char suffix_[32] = "";
};

TEST_F(SessionSteps, AReconnectLeavesTheHostsHandlesOpenAndTheFreshOnesAreClosedAtClose) {
  pcsc_.AddReader(Reader("A "), &card_);
  TokenConnection* connection = OpenSession();
  ASSERT_NE(connection, nullptr);
  // The host's own pair, as a registered handle hands it over.
  const uint32_t hostContext = pcsc_.HostEstablishContext();
  const uint32_t hostCard = pcsc_.HostConnect(hostContext, Reader("A "));
  const uint32_t ownCard = connection->card;
  const uint32_t ownContext = connection->scardContext;
  Pcsc().disconnect(ownCard, kPcscLeaveCard);
  Pcsc().releaseContext(ownContext);
  connection->card = hostCard;
  connection->scardContext = hostContext;
  connection->borrowed = 1;

  ASSERT_EQ(Reconnect(connection), kStatusSuccess);
  EXPECT_EQ(connection->borrowed, 0u);
  EXPECT_NE(connection->card, hostCard);
  EXPECT_TRUE(pcsc_.IsCardOpen(hostCard));
  EXPECT_TRUE(pcsc_.IsContextOpen(hostContext));
  const uint32_t freshCard = connection->card;
  EXPECT_EQ(CloseUserSession(connection), kStatusSuccess);
  CloseConnection(connection);
  EXPECT_FALSE(pcsc_.IsCardOpen(freshCard));
  EXPECT_TRUE(pcsc_.IsCardOpen(hostCard));
  EXPECT_TRUE(pcsc_.IsContextOpen(hostContext));
}

TEST_F(SessionSteps, ATokenBehindAnotherReaderIsNotAdopted) {
  pcsc_.AddReader(Reader("A "), &card_);
  pcsc_.AddReader(Reader("B "), &otherCard_);
  TokenConnection* connection = OpenSession();
  ASSERT_NE(connection, nullptr);
  // The token moves to the second reader; another token takes its place.
  pcsc_.SetCard(Reader("A "), &otherCard_);
  pcsc_.SetCard(Reader("B "), &card_);
  const uint32_t card = connection->card;
  EXPECT_EQ(Reconnect(connection), kStatusNotFound);
  EXPECT_EQ(connection->card, card);
  EXPECT_EQ(RecoverAfterError(connection, kStatusSendFailed), kStatusSendFailed);
  CloseConnection(connection);
}

TEST_F(SessionSteps, RecoveryActsOnlyWhereItCanHelp) {
  pcsc_.AddReader(Reader("A "), &card_);
  TokenConnection* connection = SetUpConnection(0);
  ASSERT_NE(connection, nullptr);
  const size_t before = token_.Log().size();
  struct Case {
    TokenStatus failed;
  } cases[] = {{kStatusBusy}, {kStatusCorruptedRequest}, {kStatusNotAuthenticated},
               {kStatusWrongPassword}, {kStatusInternalFailure}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed);
    EXPECT_EQ(RecoverAfterError(connection, c.failed), c.failed);
  }
  EXPECT_EQ(ReestablishSession(connection), kStatusNotAuthenticated);
  EXPECT_EQ(token_.Log().size(), before) << "not logged in: nothing is sent";
  // A send failure of a connection outside the session: a reconnect only.
  EXPECT_EQ(RecoverAfterError(connection, kStatusSendFailed), kStatusSuccess);
  EXPECT_EQ(token_.CountCommand(0x01), 0u);
  CloseConnection(connection);
}

TEST_F(SessionSteps, APasswordChangeRefusedOrTooLongChangesNothing) {
  pcsc_.AddReader(Reader("A "), &card_);
  TokenConnection* connection = OpenSession();
  ASSERT_NE(connection, nullptr);
  const size_t before = token_.Log().size();
  EXPECT_EQ(ChangeTokenPassword(connection, std::string(65, 'x').c_str()),
            kStatusInvalidParameter);
  EXPECT_EQ(ChangeTokenPassword(connection, nullptr), kStatusInvalidParameter);
  EXPECT_EQ(token_.Log().size(), before);

  // The token refuses in the clear: the refusal is the answer.
  te::Fault fault;
  fault.kind = te::FaultKind::kForceStatus;
  fault.command = kChangePassword;
  fault.value = kStatusWrongPassword;
  token_.InjectFault(fault);
  uint8_t stored[kStoredPasswordSize];
  std::memcpy(stored, connection->storedPassword, sizeof stored);
  EXPECT_EQ(ChangeTokenPassword(connection, "newpass1"), kStatusWrongPassword);
  EXPECT_EQ(std::memcmp(stored, connection->storedPassword, sizeof stored), 0);
  EXPECT_EQ(connection->sessionOpen, 1u);
  EXPECT_EQ(CloseUserSession(connection), kStatusSuccess);
  CloseConnection(connection);
}

}  // namespace
}  // namespace session_test
