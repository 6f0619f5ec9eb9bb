// The session steps in one process against emulated tokens behind the
// in-process PC/SC: what a reconnect does with the host's handles and with a
// token that turns up behind another reader, what recovery leaves alone,
// the password change's refusals, what a new login of a joiner or of
// recovery does, and how opening, closing and a password change fail.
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
#include "tests/common/reader_mutex_holder.h"
#include "tests/common/token_wire_codes.h"
#include "tests/transport/session/session_setup.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/cache/memory_cache.h"
#include "transport/commands/token_memory.h"
#include "transport/commands/token_random.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"
#include "transport/reporting/event_log_writer.h"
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

using wire::kLogin;
using wire::kLoginDstu;
using wire::kLogout;
using wire::kReadPage;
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

// ---- How opening, closing and a password change fail ----

constexpr char kNewPassword[] = "newpass1";
using wire::kGetRandom;

// The event-log entries written while a test of SessionFailures runs.
std::vector<std::string> gEntries;
EventLogSource* CaptureOpen(const char*) { return reinterpret_cast<EventLogSource*>(&gEntries); }
bool CaptureReport(EventLogSource*, EventLogType, uint32_t, const char* message) {
  gEntries.push_back(message);
  return true;
}
void CaptureClose(EventLogSource*) {}
constexpr EventLogCalls kCaptureCalls = {CaptureOpen, CaptureReport, CaptureClose};

class SessionFailures : public SessionSteps {
 protected:
  SessionFailures() {
    gEntries.clear();
    SetEventLogCallsForTesting(&kCaptureCalls);
    pcsc_.AddReader(Reader("A "), &card_);
  }
  ~SessionFailures() override {
    SetEventLogCallsForTesting(nullptr);
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  }
  std::string ReaderMutex() const {
    char name[kReaderMutexNameSize];
    return BuildReaderMutexName(name, Reader("A ").c_str());
  }
  std::string GlobalMutex() const { return std::string(kGlobalMutexName) + caseSuffix_; }
  // Shared blocks of the case's own and a token without a session, for the
  // cases of one table.
  void StartCase(int number) {
    ReleaseTransportObjects();
    std::snprintf(caseSuffix_, sizeof caseSuffix_, "%s.%d", suffix_, number);
    SetSharedObjectNameSuffixForTesting(caseSuffix_);
    token_.LoseSession();
    gEntries.clear();
  }
  // Every session slot, the token's own included, belongs to another token.
  static void GiveEverySlotAway() {
    ASSERT_TRUE(EnsureSharedMemory());
    ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
    for (uint32_t i = 0; i < kSharedSlotCount; ++i) SessionSlotAt(i)->serial = 0x70000000 + i;
    UnlockSharedBlocks();
  }

  char caseSuffix_[40] = "";
};

// The token executes the change; only its reply is spoilt, so the host
// cannot tell that the token took it. The host then keeps everything as it
// was: the connection's session and stored password, and the escrow under
// the old password (the old password still joins, the new one does not).
// The token itself holds the new password: once the session has ended, a
// login with the old one is refused and one with the new one passes.
TEST_F(SessionFailures, APasswordChangeWhoseReplyFailsItsCheckAnswersFailure) {
  struct Case {
    const char* name;
    te::FaultKind kind;
    uint8_t value;
  } cases[] = {{"MAC spoilt", te::FaultKind::kWrongMac, 0},
               {"reply at level 0", te::FaultKind::kReplyLevel, kLevelNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenConnection* changer = OpenSession();
    ASSERT_NE(changer, nullptr);
    SessionSlot before{};
    ASSERT_TRUE(ReadSessionSlot(token_.Serial(), &before));
    uint8_t stored[kStoredPasswordSize];
    std::memcpy(stored, changer->storedPassword, sizeof stored);
    te::Fault fault;
    fault.kind = c.kind;
    fault.command = kChangePassword;
    fault.value = c.value;
    token_.InjectFault(fault);
    EXPECT_EQ(ChangeTokenPassword(changer, kNewPassword), kStatusCorruptedRequest);
    EXPECT_EQ(token_.CountCommand(kChangePassword), 1u);

    EXPECT_EQ(changer->sessionOpen, 1u);
    EXPECT_EQ(std::memcmp(stored, changer->storedPassword, sizeof stored), 0);
    uint8_t sample[8];
    EXPECT_EQ(ReadRandom(changer, sample, sizeof sample), kStatusSuccess);
    SessionSlot after{};
    ASSERT_TRUE(ReadSessionSlot(token_.Serial(), &after));
    EXPECT_EQ(std::memcmp(before.wrappedSessionKey, after.wrappedSessionKey,
                          sizeof before.wrappedSessionKey), 0);
    TokenConnection* joiner = SetUpConnection(0);
    ASSERT_NE(joiner, nullptr);
    EXPECT_EQ(OpenUserSession(joiner, kNewPassword), kStatusWrongPassword);
    EXPECT_EQ(OpenUserSession(joiner, kPassword), kStatusSuccess);
    EXPECT_EQ(CloseUserSession(joiner), kStatusSuccess);
    EXPECT_EQ(CloseUserSession(changer), kStatusSuccess);
    EXPECT_FALSE(token_.SessionOpen());

    const size_t loginsBefore = token_.CountCommand(kLogin);
    EXPECT_EQ(OpenUserSession(joiner, kPassword), kStatusWrongPassword);
    EXPECT_EQ(OpenUserSession(joiner, kNewPassword), kStatusSuccess);
    EXPECT_EQ(token_.CountCommand(kLogin), loginsBefore + 2);
    // The next case starts from the first password.
    EXPECT_EQ(ChangeTokenPassword(joiner, kPassword), kStatusSuccess);
    EXPECT_EQ(CloseUserSession(joiner), kStatusSuccess);
    CloseConnection(joiner);
    CloseConnection(changer);
    token_.ClearLog();
  }
}

// A failed open leaves the connection outside the session, and its entries
// name the step that failed, outermost last.
TEST_F(SessionFailures, AFailedOpenAnswersWhatStoppedItAndReportsIt) {
  enum class Arrange { kNoFreeSlot, kReaderHeld, kJoin };
  struct Case {
    const char* name;
    Arrange arrange;
    std::vector<te::Fault> faults;  // for a join: what the token does to it
    TokenStatus answer;
    std::vector<std::string> entries;
  };
  te::Fault pingRefused;
  pingRefused.kind = te::FaultKind::kForceStatus;
  pingRefused.command = kGetRandom;
  pingRefused.value = kStatusInvalidRequest;
  te::Fault sessionLost;
  sessionLost.kind = te::FaultKind::kLoseSession;
  sessionLost.command = kGetRandom;
  te::Fault loginRefused;
  loginRefused.kind = te::FaultKind::kForceStatus;
  loginRefused.command = kLogin;
  loginRefused.value = kStatusWrongPassword;
  const Case cases[] = {
      {"no free slot", Arrange::kNoFreeSlot, {}, kStatusOutOfMemory, {kEventSessionCreateFailed}},
      {"reader mutex held", Arrange::kReaderHeld, {}, kStatusBusy, {kEventReaderWaitFailed}},
      {"join: ping refused", Arrange::kJoin, {pingRefused}, kStatusInvalidRequest,
       {kEventDeviceExchangeFailed, kEventSessionCheckFailed}},
      {"join: new login refused", Arrange::kJoin, {sessionLost, loginRefused},
       kStatusWrongPassword, {kEventDeviceAuthFailed, kEventSessionCheckFailed}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase(++number);
    TokenConnection* owner = c.arrange == Arrange::kJoin ? OpenSession() : nullptr;
    TokenConnection* connection = SetUpConnection(0);
    ASSERT_NE(connection, nullptr);
    std::unique_ptr<ReaderMutexHolder> holder;
    if (c.arrange == Arrange::kNoFreeSlot) GiveEverySlotAway();
    if (c.arrange == Arrange::kReaderHeld) {
      SetNamedMutexWaitForTesting(50);
      holder = std::make_unique<ReaderMutexHolder>(ReaderMutex());
      ASSERT_TRUE(holder->held());
    }
    for (const te::Fault& fault : c.faults) token_.InjectFault(fault);
    const size_t exchanges = token_.Log().size();
    gEntries.clear();

    EXPECT_EQ(OpenUserSession(connection, kPassword), c.answer);
    EXPECT_EQ(gEntries, c.entries);
    EXPECT_EQ(connection->sessionOpen, 0u);
    if (c.arrange != Arrange::kJoin) {
      EXPECT_EQ(token_.Log().size(), exchanges) << "nothing is sent";
    }
    holder.reset();
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    token_.ClearFaults();
    CloseUserSession(owner);
    CloseConnection(owner);
    CloseConnection(connection);
  }
}

// A close that cannot take a mutex leaves the slot as it is (busy), but the
// connection forgets its share of the session all the same.
TEST_F(SessionFailures, ACloseThatCannotTakeAMutexStillWipesTheConnection) {
  struct Case {
    const char* name;
    bool global;  // the global mutex held, else the reader mutex
  } cases[] = {{"reader mutex", false}, {"global mutex", true}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase(++number);
    TokenConnection* connection = OpenSession();
    ASSERT_NE(connection, nullptr);
    ASSERT_FALSE(AllZero(connection->sessionKey, sizeof connection->sessionKey));
    ASSERT_FALSE(AllZero(connection->storedPassword, sizeof connection->storedPassword));
    std::memset(connection->privateArea, 0x5A, sizeof connection->privateArea);
    SetNamedMutexWaitForTesting(50);
    {
      ReaderMutexHolder holder(c.global ? GlobalMutex() : ReaderMutex());
      ASSERT_TRUE(holder.held());
      EXPECT_EQ(CloseUserSession(connection), kStatusBusy);
    }
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    EXPECT_TRUE(AllZero(connection->sessionKey, sizeof connection->sessionKey));
    EXPECT_TRUE(AllZero(connection->storedPassword, sizeof connection->storedPassword));
    EXPECT_TRUE(AllZero(connection->privateArea, sizeof connection->privateArea));
    EXPECT_EQ(connection->sessionOpen, 0u);
    SessionSlot slot{};
    ASSERT_TRUE(ReadSessionSlot(token_.Serial(), &slot));
    EXPECT_EQ(slot.sessionUsers, 1u);
    CloseConnection(connection);
  }
}

}  // namespace
}  // namespace session_test
