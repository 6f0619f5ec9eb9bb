// The token clock: GetTime and SetTime from version 9, without a session,
// on a clock that stands still unless it is told to run.
#include "tools/token-emulator/token_clock.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "tests/token_emulator/sealed_exchange.h"
#include "tools/token-emulator/emulated_token.h"

namespace te = token_emulator;
using sealed_exchange::Call;

namespace {

constexpr size_t kGost = 64;

te::TokenConfig ClockConfig(uint8_t version, uint32_t clock) {
  te::TokenConfig c;
  c.version = version;
  c.clock = clock;
  return c;
}

uint32_t TimeOf(const sealed_exchange::Result& r) { return LoadLe32(r.data.data()); }

std::vector<uint8_t> Time(uint32_t value) {
  std::vector<uint8_t> data(4);
  StoreLe32(data.data(), value);
  return data;
}

}  // namespace

TEST(TokenClock, VersionsBeforeNineLackTheClock) {
  te::EmulatedToken token(ClockConfig(8, 100));
  token.PowerOn();
  EXPECT_EQ(Call(token, kGost, te::kCmdGetTime, 0, 0).status, 20);
  EXPECT_EQ(Call(token, kGost, te::kCmdSetTime, 0, 0, Time(5)).status, 20);
  EXPECT_EQ(token.Clock(), 100u);
}

// Read and set at level 0 with or without a session; the clock stands still.
TEST(TokenClock, ReadsAndSetsAStillClock) {
  for (bool session : {false, true}) {
    te::EmulatedToken token(ClockConfig(9, 0xFFFFFFF0));
    token.PowerOn();
    const std::vector<uint8_t> key(32, 0x17);
    if (session) token.OpenSession(key.data());
    sealed_exchange::Result r = Call(token, kGost, te::kCmdGetTime, 0, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(TimeOf(r), 0xFFFFFFF0u);
    EXPECT_EQ(TimeOf(Call(token, kGost, te::kCmdGetTime, 0, 0)), 0xFFFFFFF0u) << "still";
    r = Call(token, kGost, te::kCmdSetTime, 0, 0, Time(5));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(TimeOf(Call(token, kGost, te::kCmdGetTime, 0, 0)), 5u);
    token.SetClock(194);
    EXPECT_EQ(TimeOf(Call(token, kGost, te::kCmdGetTime, 0, 0)), 194u);
    EXPECT_EQ(token.SessionOpen(), session);
  }
}

// A running clock counts on from the value it was given, never back.
TEST(TokenClock, RunningClockStartsFromItsValue) {
  te::TokenConfig c = ClockConfig(14, 1000);
  c.clockRuns = true;
  te::EmulatedToken token(c);
  EXPECT_GE(token.Clock(), 1000u);
  token.SetClock(2000);
  EXPECT_GE(token.Clock(), 2000u);
  EXPECT_LT(token.Clock(), 2000u + 3600u);
}
