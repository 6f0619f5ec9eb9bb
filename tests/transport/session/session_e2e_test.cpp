// The user session across real processes through a private pcscd: every
// process talks to the same emulated token, whose exchange counts show what
// each step cost. Peers are separate programs (session_peer) driven over
// pipes; the test process looks at the shared slot and steers the token.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/pcsc.h"
#include "tests/common/pcsc_harness.h"
#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/session/session_setup.h"
#include "tests/transport/shared/peer_process.h"
#include "tools/token-emulator/reader_link.h"
#include "transport/link/token_reader.h"
#include "transport/queries/device_queries.h"
#include "transport/reporting/event_log_writer.h"
#include "transport/session/session_events.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace session_test {
namespace {

constexpr char kPassword[] = "12345678";
constexpr uint8_t kLogin = 0x01;
constexpr uint8_t kLoginDstu = 0x81;
constexpr uint8_t kLogout = 0x14;
constexpr uint8_t kGetRandom = 0x0A;
constexpr uint8_t kChangePassword = 0x3C;
constexpr uint8_t kChangePasswordDstu = 0xBC;

struct TokenCase {
  uint32_t index;  // token reader, from 0
  uint32_t serial;
  bool dstu;
};

std::string CaseName(const ::testing::TestParamInfo<TokenCase>& info) {
  return info.param.dstu ? "Dstu" : "Gost";
}

// One private pcscd for all the cases: a process's PC/SC client finds its
// service once, at its first use (so one harness per process: ctest runs
// each case in a process of its own). Each case has shared blocks of its own and
// starts from tokens without a session.
class SessionProcesses : public ::testing::TestWithParam<TokenCase> {
 protected:
  static void SetUpTestSuite() {
    harness_ = new PcscHarness("--token 100001:gost:13 --token 200002:dstu:14");
  }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(harness_->Started()) << harness_->Error();
    static int cases = 0;
    std::snprintf(suffix_, sizeof suffix_, ".sess%d.%d", static_cast<int>(getpid()), ++cases);
    SetSharedObjectNameSuffixForTesting(suffix_);
    LoseSession();
    for (int command = 0; command < 256; ++command) {
      start_[command] = harness_->CountAtToken(Token(), static_cast<uint8_t>(command));
    }
  }
  void TearDown() override {
    for (TokenConnection* connection : mine_) CloseConnection(connection);
    ReleaseTransportObjects();
    SetSharedObjectNameSuffixForTesting("");
  }

  int Token() const { return static_cast<int>(GetParam().index) + 1; }
  // Since the start of the case.
  uint32_t Count(uint8_t command) const {
    return harness_->CountAtToken(Token(), command) - start_[command];
  }
  uint32_t Logins() const { return Count(GetParam().dstu ? kLoginDstu : kLogin); }
  uint32_t Changes() const { return Count(GetParam().dstu ? kChangePasswordDstu : kChangePassword); }
  // Every exchange the token has answered.
  uint32_t Exchanges() const {
    uint32_t total = 0;
    for (int command = 0; command < 256; ++command) total += Count(static_cast<uint8_t>(command));
    return total;
  }
  std::unique_ptr<PeerProcess> Peer() {
    auto peer = std::make_unique<PeerProcess>(VX_SESSION_PEER, suffix_);
    EXPECT_TRUE(peer->running());
    return peer;
  }
  std::string OpenCommand(const char* password = kPassword) const {
    return "open " + std::to_string(GetParam().index) + " " + password;
  }
  SessionSlot Slot() const {
    SessionSlot slot{};
    EXPECT_TRUE(ReadSessionSlot(GetParam().serial, &slot));
    return slot;
  }
  TokenConnection* Connect() {
    TokenConnection* connection = SetUpConnection(GetParam().index);
    if (connection != nullptr) mine_.push_back(connection);
    return connection;
  }
  void LoseSession() const {
    token_emulator::LinkClient link(harness_->TokenSocket(Token()));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(link.Call(token_emulator::kLinkLoseSession, {}, reply));
  }
  // Waits until pcscd has seen the card go (present false) or come back:
  // it notices at its next poll.
  bool AwaitCard(bool present) const {
    for (int i = 0; i < 100; ++i) {
      uint32_t serial = 0;
      const TokenStatus status = ProbeReaderSerial(GetParam().index, &serial);
      if ((status == kStatusSuccess) == present && (present || status == kStatusNotFound)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static PcscHarness* harness_;
  uint32_t start_[256] = {};
  char suffix_[32] = "";
  std::vector<TokenConnection*> mine_;
};

PcscHarness* SessionProcesses::harness_ = nullptr;

TEST_P(SessionProcesses, OneLoginForAllProcessesAndTheLastCloseLogsOut) {
  auto first = Peer();
  auto second = Peer();
  uint32_t before = Exchanges();
  ASSERT_EQ(first->Ask(OpenCommand()), "0");
  const uint32_t createCost = Exchanges() - before;
  EXPECT_EQ(Logins(), 1u);
  EXPECT_EQ(Slot().sessionUsers, 1u);

  const uint32_t randomsBefore = Count(kGetRandom);
  const uint32_t setUpBefore = Exchanges();
  ASSERT_EQ(second->Ask(OpenCommand()), "0");
  const uint32_t joinCost = Exchanges() - setUpBefore;
  EXPECT_EQ(Logins(), 1u);
  EXPECT_EQ(Count(kGetRandom), randomsBefore + 1);
  EXPECT_EQ(Slot().sessionUsers, 2u);
  // Both share the one session: each one's protected commands pass.
  EXPECT_EQ(first->Ask("random"), "0");
  EXPECT_EQ(second->Ask("random"), "0");

  before = Exchanges();
  EXPECT_EQ(first->Ask("close"), "0");
  const uint32_t closeCost = Exchanges() - before;
  EXPECT_EQ(Count(kLogout), 0u);
  EXPECT_EQ(Slot().sessionUsers, 1u);
  EXPECT_EQ(second->Ask("random"), "0");

  before = Exchanges();
  EXPECT_EQ(second->Ask("close"), "0");
  const uint32_t lastCloseCost = Exchanges() - before;
  EXPECT_EQ(Count(kLogout), 1u);
  const SessionSlot slot = Slot();
  EXPECT_EQ(slot.sessionUsers, 0u);
  EXPECT_TRUE(AllZero(slot.wrappedSessionKey, sizeof slot.wrappedSessionKey));
  EXPECT_TRUE(AllZero(slot.checkValue, sizeof slot.checkValue));
  EXPECT_TRUE(AllZero(slot.privateAreaCache, sizeof slot.privateAreaCache));
  EXPECT_EQ(slot.privateLoaded, 0u);
  std::printf("[ counts   ] create (set-up + session) %u, join (set-up + session) %u, close %u, "
              "last close %u exchanges\n",
              createCost, joinCost, closeCost, lastCloseCost);
}

// Entries written while the test's own process joins: each with whether
// both named mutexes were free at that moment.
struct WrittenEntry {
  std::string message;
  bool readerFree;
  bool globalFree;
};
std::vector<WrittenEntry> gWritten;
std::string gReaderMutexName;
std::string gGlobalMutexName;

// Another test program through another private pcscd may hold a reader mutex
// of the same name for a moment; one this process still held while writing
// would stay taken for the whole second.
bool FreeWithinASecond(const std::string& name) {
  for (int i = 0; i < 20; ++i) {
    if (ReaderMutexIsFree(name)) return true;
  }
  return false;
}

EventLogSource* OpenSource(const char*) { return reinterpret_cast<EventLogSource*>(&gWritten); }
bool Report(EventLogSource*, EventLogType, uint32_t, const char* message) {
  gWritten.push_back(
      {message, FreeWithinASecond(gReaderMutexName), FreeWithinASecond(gGlobalMutexName)});
  return true;
}
void CloseSource(EventLogSource*) {}

TEST_P(SessionProcesses, AWrongPasswordJoinCostsNothingAndLeavesTheSession) {
  auto owner = Peer();
  ASSERT_EQ(owner->Ask(OpenCommand()), "0");
  TokenConnection* connection = Connect();
  ASSERT_NE(connection, nullptr);
  uint32_t context = 0;
  char mutexName[kReaderMutexNameSize] = "";
  const uint32_t card = ConnectReader(GetParam().index, &context, mutexName);
  ASSERT_NE(card, 0u);
  Pcsc().disconnect(card, kPcscLeaveCard);
  Pcsc().releaseContext(context);
  gReaderMutexName = mutexName;
  gGlobalMutexName = std::string(kGlobalMutexName) + suffix_;
  gWritten.clear();
  static const EventLogCalls calls = {OpenSource, Report, CloseSource};
  SetEventLogCallsForTesting(&calls);

  const SessionSlot slotBefore = Slot();
  const uint32_t before = Exchanges();
  EXPECT_EQ(OpenUserSession(connection, "wrong password"), kStatusWrongPassword);
  EXPECT_EQ(Exchanges(), before);
  SetEventLogCallsForTesting(nullptr);
  EXPECT_EQ(connection->sessionOpen, 0u);
  const SessionSlot slotAfter = Slot();
  EXPECT_EQ(std::memcmp(&slotBefore, &slotAfter, sizeof slotBefore), 0);
  ASSERT_EQ(gWritten.size(), 1u);
  EXPECT_EQ(gWritten[0].message, kEventSessionAuthFailed);
  EXPECT_TRUE(gWritten[0].readerFree);
  EXPECT_TRUE(gWritten[0].globalFree);

  DeviceInfoRecord info;
  ASSERT_EQ(ReadDeviceInfo(connection, &info), kStatusSuccess);
  EXPECT_EQ(info.flags >> 28, 0u) << "no failed password try on the token";
  EXPECT_EQ(owner->Ask("random"), "0");
}

TEST_P(SessionProcesses, AfterATokenResetTheNextJoinerLogsInAndTheOthersAdoptItsKey) {
  auto first = Peer();
  auto second = Peer();
  auto third = Peer();
  ASSERT_EQ(first->Ask(OpenCommand()), "0");
  ASSERT_EQ(second->Ask(OpenCommand()), "0");
  LoseSession();

  ASSERT_EQ(third->Ask(OpenCommand()), "0");
  EXPECT_EQ(Logins(), 2u);
  EXPECT_EQ(Slot().sessionUsers, 3u);
  for (PeerProcess* other : {first.get(), second.get()}) {
    EXPECT_EQ(other->Ask("random"), "40");
    const uint32_t loginsBefore = Logins();
    EXPECT_EQ(other->Ask("recover 40"), "0");
    // The recovery's login finds the session and is refused with 22.
    EXPECT_EQ(Logins(), loginsBefore + 1);
    EXPECT_EQ(other->Ask("random"), "0");
  }
  EXPECT_EQ(third->Ask("random"), "0");
  EXPECT_EQ(Count(kLogout), 0u);
  EXPECT_EQ(Slot().sessionUsers, 3u);
}

TEST_P(SessionProcesses, ACardTakenOutAndBackIsReconnectedAndItsSessionReestablished) {
  auto peer = Peer();
  ASSERT_EQ(peer->Ask(OpenCommand()), "0");
  ASSERT_TRUE(harness_->Run("remove", std::to_string(Token())));
  EXPECT_EQ(peer->Ask("random"), "2");
  EXPECT_TRUE(AwaitCard(false));
  // Recovery while the card is out: nothing to reconnect to.
  EXPECT_EQ(peer->Ask("recover 2"), "2");
  ASSERT_TRUE(harness_->Run("insert", std::to_string(Token())));
  ASSERT_TRUE(AwaitCard(true));
  EXPECT_EQ(peer->Ask("recover 2"), "0");
  EXPECT_EQ(peer->Ask("random"), "0");
  EXPECT_EQ(Logins(), 2u);
  EXPECT_EQ(Slot().sessionUsers, 1u);
  EXPECT_EQ(peer->Ask("close"), "0");
  EXPECT_EQ(Slot().sessionUsers, 0u);
}

TEST_P(SessionProcesses, AProcessKilledHoldingTheMutexesLeavesTheOthersGoing) {
  auto first = Peer();
  auto holder = Peer();
  ASSERT_EQ(first->Ask(OpenCommand()), "0");
  ASSERT_EQ(holder->Ask(OpenCommand()), "0");
  ASSERT_EQ(holder->Ask("hold"), "held");
  holder->Kill();

  EXPECT_EQ(first->Ask("random"), "0");
  auto late = Peer();
  EXPECT_EQ(late->Ask(OpenCommand()), "0");
  EXPECT_EQ(Logins(), 1u);
  // The killed process's share stays counted.
  EXPECT_EQ(Slot().sessionUsers, 3u);
  EXPECT_EQ(late->Ask("close"), "0");
  EXPECT_EQ(first->Ask("close"), "0");
  EXPECT_EQ(Slot().sessionUsers, 1u);
  EXPECT_EQ(Count(kLogout), 0u);
}

TEST_P(SessionProcesses, AChangedPasswordOpensTheSessionAndTheOldOneNoLonger) {
  auto changer = Peer();
  ASSERT_EQ(changer->Ask(OpenCommand()), "0");
  ASSERT_EQ(changer->Ask("change newpass1"), "0");
  EXPECT_EQ(Changes(), 1u);

  auto withNew = Peer();
  EXPECT_EQ(withNew->Ask(OpenCommand("newpass1")), "0");
  auto withOld = Peer();
  EXPECT_EQ(withOld->Ask(OpenCommand(kPassword)), "23");
  EXPECT_EQ(Logins(), 1u);

  const uint32_t before = Exchanges();
  EXPECT_EQ(changer->Ask("change " + std::string(65, 'x')), "8");
  EXPECT_EQ(Exchanges(), before);
  // The changer's stored password is the new one: its recovery logs in.
  LoseSession();
  EXPECT_EQ(changer->Ask("random"), "40");
  EXPECT_EQ(changer->Ask("recover 40"), "0");
  EXPECT_EQ(changer->Ask("random"), "0");
  // The next cases use the token with its first password.
  EXPECT_EQ(changer->Ask(std::string("change ") + kPassword), "0");
}

TEST_P(SessionProcesses, CreatingAfreshLogsInAgainAndKeepsTheOthersCounted) {
  auto first = Peer();
  auto fresh = Peer();
  ASSERT_EQ(first->Ask(OpenCommand()), "0");
  EXPECT_EQ(fresh->Ask("afresh " + std::to_string(GetParam().index) + " " + kPassword), "0");
  // The token still held the first session: logged out, then in.
  EXPECT_EQ(Logins(), 3u);
  EXPECT_EQ(Count(kLogout), 1u);
  EXPECT_EQ(Slot().sessionUsers, 2u);
  EXPECT_EQ(fresh->Ask("random"), "0");
}

INSTANTIATE_TEST_SUITE_P(Tokens, SessionProcesses,
                         ::testing::Values(TokenCase{0, 100001, false}, TokenCase{1, 200002, true}),
                         CaseName);

}  // namespace
}  // namespace session_test
