// The session steps in one process against emulated tokens behind the
// in-process PC/SC: what a reconnect does with the host's handles and with a
// token that turns up behind another reader, what recovery leaves alone,
// the password change's refusals, and what a new login of a joiner or of
// recovery does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pcsc.h"
#include "tests/common/allocation_hook.h"
#include "tests/transport/session/session_setup.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/cache/memory_cache.h"
#include "transport/commands/token_memory.h"
#include "transport/commands/token_random.h"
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

// ---- A new login: what it leaves of the caches, and what recovery answers
// around it.

constexpr uint8_t kLogin = 0x01;
constexpr uint8_t kLoginDstu = 0x81;
constexpr uint8_t kLogout = 0x14;
constexpr uint8_t kReadPage = 0x0B;
// The signing key's public key and parameters, then the agreement key's.
constexpr uint8_t kKeyReads[] = {0x0E, 0x0F, 0x10, 0x11};

// Exchanges of the log from entry `from` on that reached the token with this
// command and a parameter in [first, first + count).
size_t CountFrom(const std::vector<te::ExchangeRecord>& log, size_t from, uint8_t command,
                 uint32_t first = 0, uint32_t count = 256) {
  size_t total = 0;
  for (size_t i = from; i < log.size(); ++i) {
    const te::ExchangeRecord& r = log[i];
    const bool reached = r.outcome == te::Outcome::kReplied || r.outcome == te::Outcome::kDropped;
    if (reached && r.command == command && r.parameter >= first && r.parameter < first + count) {
      ++total;
    }
  }
  return total;
}

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST_F(SessionSteps, AJoinerThatLogsInAgainReadsTheAreasAndKeysFromTheTokenNotFromTheOldCache) {
  pcsc_.AddReader(Reader("A "), &card_);
  TokenConnection* owner = OpenSession();
  ASSERT_NE(owner, nullptr);
  const uint32_t publicPages = PublicAreaPages(owner->version);
  struct Area {
    const char* name;
    uint32_t first;
    uint32_t pages;
    uint32_t changed;     // the page changed on the token behind the cache
    size_t readAtJoin;    // its pages read by the join
    size_t readAtUse;     // by the joiner's read of the changed page
  } areas[] = {
      {"public: read again by the new login", 0, publicPages, 5, publicPages, 0},
      {"private: wiped, read at its next use", publicPages, kPrivateAreaPages, publicPages + 3, 0,
       kPrivateAreaPages},
  };
  uint8_t page[kPageSize];
  uint8_t fresh[kPageSize];
  std::memset(fresh, 0x5A, sizeof fresh);
  for (const Area& area : areas) {
    ASSERT_EQ(ReadCachedPage(owner, area.changed, page), kStatusSuccess);
    ASSERT_EQ(WritePageCommand(owner, area.changed, fresh), kStatusSuccess);
  }
  // The published key unwraps, but the token no longer holds it.
  token_.LoseSession();
  TokenConnection* joiner = SetUpConnection(0);
  ASSERT_NE(joiner, nullptr);
  size_t mark = token_.Log().size();
  ASSERT_EQ(OpenUserSession(joiner, kPassword), kStatusSuccess);
  std::vector<te::ExchangeRecord> log = token_.Log();
  EXPECT_EQ(CountFrom(log, mark, kLogin), 1u);
  for (uint8_t read : kKeyReads) {
    EXPECT_EQ(CountFrom(log, mark, read), 1u) << "key entry " << int{read} << " not made stale";
  }
  SessionSlot slot{};
  ASSERT_TRUE(ReadSessionSlot(joiner->serial, &slot));
  EXPECT_EQ(slot.publicLoaded, 1u);
  EXPECT_EQ(slot.privateLoaded, 0u);
  EXPECT_TRUE(AllZero(slot.privateAreaCache, sizeof slot.privateAreaCache));

  for (const Area& area : areas) {
    SCOPED_TRACE(area.name);
    EXPECT_EQ(CountFrom(log, mark, kReadPage, area.first, area.pages), area.readAtJoin);
    const size_t before = token_.Log().size();
    ASSERT_EQ(ReadCachedPage(joiner, area.changed, page), kStatusSuccess);
    EXPECT_EQ(std::memcmp(page, fresh, sizeof page), 0) << "served from the old cache";
    EXPECT_EQ(CountFrom(token_.Log(), before, kReadPage, area.first, area.pages), area.readAtUse);
  }
  EXPECT_EQ(CloseUserSession(joiner), kStatusSuccess);
  EXPECT_EQ(CloseUserSession(owner), kStatusSuccess);
  CloseConnection(joiner);
  CloseConnection(owner);
}

// A DSTU token whose reader, once armed, makes the calling thread's first
// allocation after the token has answered a login fail. The login reply's
// check and the stored password take their cipher contexts from malloc, so
// that allocation is the escrow's hash context.
class EscrowFailingCard : public fake_pcsc::EmulatedCard {
 public:
  explicit EscrowFailingCard(te::EmulatedToken& token) : EmulatedCard(token), token_(token) {}
  void FailAfterNextLogin() { armed_ = true; }
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) override {
    const size_t logins = token_.CountCommand(kLoginDstu);
    std::vector<uint8_t> response = EmulatedCard::Transmit(apdu, length);
    if (armed_ && token_.CountCommand(kLoginDstu) > logins) {
      armed_ = false;
      FailAllocationAfter(0);
    }
    return response;
  }

 private:
  te::EmulatedToken& token_;
  bool armed_ = false;
};

TEST_F(SessionSteps, ReestablishingTheSessionAnswersWhatItsLoginsAndItsEscrowGave) {
  te::TokenConfig config = Config(200002);
  config.suite = te::Suite::kDstu;
  config.version = 14;
  te::EmulatedToken dstu(config);
  EscrowFailingCard card(dstu);
  pcsc_.AddReader(Reader("D "), &card);
  struct Case {
    const char* what;
    bool loseSession;                    // the token forgets the session first
    std::optional<uint8_t> loginStatus;  // forced on the first login's reply
    bool failEscrow;
    TokenStatus recovered;  // RecoverAfterError's code; kStatusSuccess: ReestablishSession
    TokenStatus expected;
    std::vector<unsigned> logins;  // the statuses the token answered them with
    size_t logouts;
  } cases[] = {
      {"a login answered 40 is followed by a logout and a new login", false, kStatusCorruptedRequest,
       false, kStatusSuccess, kStatusSuccess, {kStatusCorruptedRequest, kStatusSuccess}, 1},
      {"status 21 logs in again", true, std::nullopt, false, kStatusNotAuthenticated,
       kStatusSuccess, {kStatusSuccess}, 0},
      {"an escrow failing after the login is a failure", true, std::nullopt, true, kStatusSuccess,
       kStatusOutOfMemory, {kStatusSuccess}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TokenConnection* connection = OpenSession();
    ASSERT_NE(connection, nullptr);
    if (c.loseSession) dstu.LoseSession();
    if (c.loginStatus) {
      te::Fault fault;
      fault.kind = te::FaultKind::kForceStatus;
      fault.command = kLoginDstu;
      fault.value = *c.loginStatus;
      dstu.InjectFault(fault);
    }
    if (c.failEscrow) card.FailAfterNextLogin();
    const size_t mark = dstu.Log().size();
    const TokenStatus status = c.recovered == kStatusSuccess
                                   ? ReestablishSession(connection)
                                   : RecoverAfterError(connection, c.recovered);
    StopFailingAllocations();
    EXPECT_EQ(status, c.expected);
    const std::vector<te::ExchangeRecord> log = dstu.Log();
    std::vector<unsigned> logins;
    for (size_t i = mark; i < log.size(); ++i) {
      if (log[i].command == kLoginDstu) logins.push_back(log[i].status);
    }
    EXPECT_EQ(logins, c.logins);
    EXPECT_EQ(CountFrom(log, mark, kLogout), c.logouts);
    if (c.expected == kStatusSuccess) {
      uint8_t bytes[8];
      EXPECT_EQ(ReadRandom(connection, bytes, sizeof bytes), kStatusSuccess);
    }
    EXPECT_EQ(CloseUserSession(connection), kStatusSuccess);
    CloseConnection(connection);
  }
}

}  // namespace
}  // namespace session_test
