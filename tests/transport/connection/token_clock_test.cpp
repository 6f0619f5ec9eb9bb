// The token clock: when it is set, what a token below version 9 and a
// refusing token answer, and the reader mutex held across the read and
// the set.
#include "transport/connection/token_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/connection/connection_fixture.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"

namespace connection_test {
namespace {

using token_emulator::Fault;
using token_emulator::FaultKind;

using TokenClock = ConnectionTest;

struct ClockCase {
  const char* name;
  uint8_t version;
  uint32_t tokenTime;
  uint32_t hostTime;
  bool faulty;
  Fault fault;
  TokenStatus answer;
  size_t gets;
  size_t sets;
  uint32_t after;  // the token's clock afterwards
};

TEST_F(TokenClock, SyncSetsTheClockOnlyWhenItIsMoreThanFiveSecondsOff) {
  const ClockCase cases[] = {
      {"5 s behind", 13, 100, 105, false, {}, kStatusSuccess, 1, 0, 100},
      {"6 s behind", 13, 100, 106, false, {}, kStatusSuccess, 1, 1, 106},
      {"6 s ahead", 13, 200, 194, false, {}, kStatusSuccess, 1, 1, 194},
      {"5 s ahead", 13, 200, 195, false, {}, kStatusSuccess, 1, 0, 200},
      {"across the wrap", 13, 0xFFFFFFF0, 5, false, {}, kStatusSuccess, 1, 1, 5},
      {"version 8", 8, 100, 200, false, {}, kStatusNotSupported, 0, 0, 100},
      {"GetTime refused", 13, 100, 200, true, {FaultKind::kForceStatus, kGetTime, 0, 1, 21},
       kStatusNotAuthenticated, 1, 0, 100},
      {"GetTime unanswered", 13, 100, 200, true, {FaultKind::kDropReply, kGetTime, 0, 1, 0},
       kStatusSendFailed, 1, 0, 100},
      {"SetTime refused", 13, 100, 200, true, {FaultKind::kBusyStatus, kSetTime, 0, 1, 0},
       kStatusBusy, 1, 1, 100},
  };
  uint32_t serial = 390000;
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++serial;
    Token& token = AddToken(ReaderName(std::to_string(serial)), Config(serial, c.version));
    TokenConnection* connection = OpenConnection(serial);
    ASSERT_NE(connection, nullptr);
    token.token.SetClock(c.tokenTime);
    token.token.ClearLog();
    hostTime_ = c.hostTime;
    if (c.faulty) token.token.InjectFault(c.fault);
    EXPECT_EQ(SyncTokenClock(connection), c.answer);
    EXPECT_EQ(token.Count(kGetTime), c.gets);
    EXPECT_EQ(token.Count(kSetTime), c.sets);
    EXPECT_EQ(token.token.Log().size(), c.gets + c.sets);
    EXPECT_EQ(token.token.Clock(), c.after);
    CloseConnection(connection);
    hostTime_ = kHostTime;
  }
}

TEST_F(TokenClock, GetAndSetSendPlainBlocksAndBelowNineNothing) {
  Token& token = AddToken(ReaderName("g"), Config(391001, 14));
  TokenConnection* connection = OpenConnection(391001);
  ASSERT_NE(connection, nullptr);
  token.token.ClearLog();
  ASSERT_EQ(SetTokenTime(connection, 0x12345678), kStatusSuccess);
  uint32_t time = 0;
  ASSERT_EQ(GetTokenTime(connection, &time), kStatusSuccess);
  EXPECT_EQ(time, 0x12345678u);
  for (const token_emulator::ExchangeRecord& r : token.token.Log()) {
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.parameter, 0);
    EXPECT_EQ(r.blockSize, 76u) << "the connection's suite";
  }
  connection->version = 8;
  time = 7;
  EXPECT_EQ(GetTokenTime(connection, &time), kStatusNotSupported);
  EXPECT_EQ(SetTokenTime(connection, 1), kStatusNotSupported);
  EXPECT_EQ(time, 7u);
  EXPECT_EQ(token.token.Log().size(), 2u);
  CloseConnection(connection);
}

// Another holder of the reader mutex: nothing is sent, 24. While the sync
// runs, the mutex is its own from the read to the set: the host clock is
// read between them, and nobody else can take the mutex then.
std::string g_mutexName;
std::atomic<int> g_freeWhileSyncing{-1};

uint32_t ClockThatLooksAtTheMutex() {
  g_freeWhileSyncing = ReaderMutexIsFree(g_mutexName) ? 1 : 0;
  return kHostTime + 100;
}

TEST_F(TokenClock, TheReaderMutexIsHeldAcrossTheSync) {
  Token& token = AddToken(ReaderName("m"), Config(392001));
  TokenConnection* connection = OpenConnection(392001);
  ASSERT_NE(connection, nullptr);
  char name[kReaderMutexNameSize];
  g_mutexName = BuildReaderMutexName(name, ReaderName("m").c_str());
  token.token.ClearLog();
  {
    SetNamedMutexWaitForTesting(50);
    ReaderMutexHolder holder(g_mutexName);
    ASSERT_TRUE(holder.held());
    hostTime_ = kHostTime + 100;
    EXPECT_EQ(SyncTokenClock(connection), kStatusBusy);
    EXPECT_TRUE(token.token.Log().empty());
  }
  SetNamedMutexWaitForTesting(2000);
  SetHostClockForTesting(ClockThatLooksAtTheMutex);
  EXPECT_EQ(SyncTokenClock(connection), kStatusSuccess);
  EXPECT_EQ(g_freeWhileSyncing.load(), 0);
  EXPECT_EQ(token.Count(kSetTime), 1u);
  EXPECT_EQ(token.token.Clock(), kHostTime + 100);
  EXPECT_TRUE(ReaderMutexIsFree(g_mutexName));
  CloseConnection(connection);
}

}  // namespace
}  // namespace connection_test
