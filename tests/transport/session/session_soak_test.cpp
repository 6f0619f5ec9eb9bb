// The user session under load: four host processes (soak_peer) share the
// sessions of two tokens, one per suite, behind a private pcscd and run
// mixed commands on both at once while the tokens answer busy and drop
// replies now and then (the peers inject the faults and count them). Every
// failure must be one of those faults, every command must end in success,
// and once all have closed the slots count no user and no connection.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/harness_test.h"
#include "tests/transport/session/session_setup.h"
#include "tests/transport/session/soak_tally.h"
#include "tests/transport/shared/peer_process.h"
#include "transport/shared/shared_blocks.h"

namespace session_test {
namespace {

constexpr char kSoakTokens[] = "--token 100001:gost:13 --token 200002:dstu:14";
constexpr uint32_t kSerials[] = {100001, 200002};
constexpr int kPeers = 4;
// Each batch is one request to the peer, whose reply is awaited at most
// 20 s (peer_process.h): a batch lasts about 0.2 s here and 3 s under
// ThreadSanitizer.
// Under the address sanitizer, at -O0, each dropped reply's re-login runs a
// slow password chain: that build soaks a fifth of the commands.
#if defined(VX_SOAK_SHORT)
constexpr int kBatches = 2;
#else
constexpr int kBatches = 10;
#endif
constexpr int kBatchCommands = 50;
// The case lasts about 2 s here and 35 s under ThreadSanitizer; past this
// the watchdog ends the process.
constexpr unsigned kWatchdogSeconds = 90;
constexpr uint8_t kLogout = 0x14;

extern "C" void OnWatchdog(int) {
  static const char kMessage[] = "session soak: the watchdog ended a hung soak\n";
  const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)written;
  _exit(1);
}

class SessionSoak : public HarnessSuite<kSoakTokens> {
 protected:
  void SetUp() override {
    HarnessSuite::SetUp();
    signal(SIGALRM, OnWatchdog);
    alarm(kWatchdogSeconds);
    std::snprintf(suffix_, sizeof suffix_, ".soak%d", static_cast<int>(getpid()));
    SetSharedObjectNameSuffixForTesting(suffix_);
  }
  void TearDown() override {
    alarm(0);
    ReleaseTransportObjects();
    SetSharedObjectNameSuffixForTesting("");
  }

  // Every exchange token n (from 1) has answered.
  static uint32_t Exchanges(int token) {
    uint32_t total = 0;
    for (int command = 0; command < 256; ++command) {
      total += harness_->CountAtToken(token, static_cast<uint8_t>(command));
    }
    return total;
  }
  static SessionSlot Slot(uint32_t serial) {
    SessionSlot slot{};
    EXPECT_TRUE(ReadSessionSlot(serial, &slot)) << serial;
    return slot;
  }
  static std::string SoakCommand(int peer) {
    return "soak " + std::to_string(7919 * (peer + 1)) + " " + harness_->TokenSocket(1) + " " +
           harness_->TokenSocket(2);
  }

  char suffix_[32] = "";
};

// Each batch's reply holds the peer's tally so far: the last one is its total.
void RunBatches(PeerProcess* peer, SoakTally* total, bool* complete) {
  *complete = false;
  for (int batch = 0; batch < kBatches; ++batch) {
    if (!ParseSoakTally(peer->Ask("run " + std::to_string(kBatchCommands)), total)) return;
  }
  *complete = true;
}

TEST_F(SessionSoak, FourProcessesRunMixedCommandsThroughBusyAndDroppedReplies) {
  const uint32_t logoutsBefore[] = {harness_->CountAtToken(1, kLogout),
                                    harness_->CountAtToken(2, kLogout)};
  std::vector<std::unique_ptr<PeerProcess>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<PeerProcess>(VX_SOAK_PEER, suffix_));
    ASSERT_TRUE(peers.back()->running());
    ASSERT_EQ(peers.back()->Ask("open 12345678 100001 200002"), "0") << "peer " << i;
  }
  for (uint32_t serial : kSerials) {
    EXPECT_EQ(Slot(serial).sessionUsers, static_cast<uint32_t>(kPeers));
    EXPECT_EQ(Slot(serial).openConnections, static_cast<uint32_t>(kPeers));
  }
  ASSERT_EQ(peers[0]->Ask("store"), "0");
  for (int i = 0; i < kPeers; ++i) ASSERT_EQ(peers[i]->Ask(SoakCommand(i)), "0");

  const uint32_t exchangesBefore[] = {Exchanges(1), Exchanges(2)};
  SoakTally tallies[kPeers];
  bool complete[kPeers] = {};
  std::vector<std::thread> runs;
  for (int i = 0; i < kPeers; ++i) {
    runs.emplace_back(RunBatches, peers[i].get(), &tallies[i], &complete[i]);
  }
  for (std::thread& run : runs) run.join();
  const uint32_t runExchanges[] = {Exchanges(1) - exchangesBefore[0],
                                   Exchanges(2) - exchangesBefore[1]};
  SoakTally sum;
  for (int i = 0; i < kPeers; ++i) {
    EXPECT_TRUE(complete[i]) << "peer " << i << " did not report all its batches";
    sum += tallies[i];
  }

  EXPECT_EQ(sum.commands, static_cast<uint32_t>(kPeers * kBatches * kBatchCommands));
  EXPECT_EQ(sum.unrecovered, 0u);
  EXPECT_EQ(sum.mismatches, 0u);
  EXPECT_EQ(sum.otherFailures, 0u) << "last other failure " << sum.lastOther;
  // Each injected fault struck one exchange: a dropped reply fails the call
  // that sent it; a busy one fails it or is waited out by the transport.
  EXPECT_GT(sum.busyInjected, 0u);
  EXPECT_GT(sum.dropsInjected, 0u);
  EXPECT_EQ(sum.sendFailures, sum.dropsInjected);
  EXPECT_EQ(sum.busyFailures + sum.busyPauses, sum.busyInjected);
  EXPECT_EQ(sum.recoveries, sum.sendFailures);

  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(peers[i]->Ask("close"), "0") << "peer " << i;
  for (int token = 1; token <= 2; ++token) {
    const SessionSlot slot = Slot(kSerials[token - 1]);
    EXPECT_EQ(slot.sessionUsers, 0u);
    EXPECT_EQ(slot.openConnections, 0u);
    // Only the last close logged the token out.
    EXPECT_EQ(harness_->CountAtToken(token, kLogout) - logoutsBefore[token - 1], 1u);
  }
  std::printf("[ counts   ] %u commands; injected %u busy, %u dropped; failed calls: %u busy, "
              "%u send failures, %u other; busy waited out %u; recoveries %u; exchanges "
              "during the run %u (GOST) + %u (DSTU)\n",
              sum.commands, sum.busyInjected, sum.dropsInjected, sum.busyFailures,
              sum.sendFailures, sum.otherFailures, sum.busyPauses, sum.recoveries,
              runExchanges[0], runExchanges[1]);
}

}  // namespace
}  // namespace session_test
