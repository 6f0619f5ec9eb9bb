// Opening connections by serial number: the walk over the token readers,
// what a token that is not the one asked for leaves behind, and the
// failures after the serial has matched.
#include "transport/connection/open_connection.h"

#include <gtest/gtest.h>

#include "tests/transport/connection/connection_fixture.h"
#include "transport/cache/memory_cache.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/version_gates.h"

namespace connection_test {
namespace {

using fake_pcsc::Call;
using token_emulator::Fault;
using token_emulator::FaultKind;

using OpenBySerial = ConnectionTest;

// Two token readers with another vendor's between them: the second token's
// serial costs the first token one GetInfo, and its slot and handles are
// left as they were.
TEST_F(OpenBySerial, TheSecondTokenIsFoundPastTheFirstAndTheOtherReader) {
  Token& first = AddToken(ReaderName("1"), Config(310001));
  Token other(Config(999999));
  Pcsc().AddReader("Other Vendor Reader" + suffix_, &other.card);
  Token& second = AddToken(ReaderName("2"), Config(310002, 14));
  second.token.SetClock(kHostTime - 60);

  TokenConnection* held = OpenConnection(310001);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(OpenCount(310001), 1u);
  first.token.ClearLog();

  TokenConnection* connection = OpenConnection(310002);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->serial, 310002u);
  EXPECT_EQ(connection->version, 14);
  EXPECT_TRUE(IsDstuSuite(connection->flags));
  EXPECT_EQ(connection->borrowed, 0u);
  EXPECT_EQ(first.token.Log().size(), 1u);
  EXPECT_EQ(first.Count(kGetInfo), 1u);
  EXPECT_TRUE(other.token.Log().empty());
  EXPECT_EQ(OpenCount(310001), 1u);
  EXPECT_EQ(OpenCount(310002), 1u);
  // The held connection and the new one; the first reader's second handle
  // and its context are gone.
  EXPECT_EQ(Pcsc().OpenCards(), 2u);
  EXPECT_EQ(Pcsc().OpenContexts(), 2u);
  EXPECT_EQ(freed_, 0);

  // Set-up: the device information, the public area, the key cache, the clock.
  EXPECT_EQ(second.Count(kGetInfo), 1u);
  EXPECT_EQ(second.Count(kReadPage), PublicAreaPages(14));
  EXPECT_EQ(second.Count(kGetTime), 1u);
  EXPECT_EQ(second.Count(kSetTime), 1u);
  EXPECT_EQ(second.token.Clock(), kHostTime);

  CloseConnection(connection);
  CloseConnection(held);
  EXPECT_EQ(Pcsc().OpenCards(), 0u);
  EXPECT_EQ(Pcsc().OpenContexts(), 0u);
}

// A token reader whose token does not answer GetInfo, or answers with
// another serial, is passed over; the walk goes on.
TEST_F(OpenBySerial, TokensThatAreNotTheOneAskedForArePassedOver) {
  const struct {
    const char* name;
    bool faulty;
    Fault fault;
  } cases[] = {
      {"refused", true, {FaultKind::kForceStatus, kGetInfo, 0, 1, 40}},
      {"dropped", true, {FaultKind::kDropReply, kGetInfo, 0, 1, 0}},
      {"another serial", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tokens_.clear();
    pcsc_.reset();
    Token& passed = AddToken(ReaderName("p"), Config(320001));
    Token& wanted = AddToken(ReaderName("w"), Config(320002));
    if (c.faulty) passed.token.InjectFault(c.fault);
    TokenConnection* connection = OpenConnection(320002);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->serial, 320002u);
    EXPECT_EQ(passed.token.Log().size(), 1u);
    EXPECT_EQ(OpenCount(320001), 0u);
    EXPECT_EQ(wanted.Count(kGetInfo), 1u);
    EXPECT_EQ(Pcsc().OpenCards(), 1u);
    CloseConnection(connection);
  }
}

// The walk ends at the first token reader that cannot be connected, and at
// the end of the list; nothing is left open either way.
TEST_F(OpenBySerial, AnEmptyReaderOrTheEndOfTheListEndsTheSearch) {
  Pcsc().AddReader(ReaderName("empty"));
  Token& behind = AddToken(ReaderName("behind"), Config(330002));
  EXPECT_EQ(OpenConnection(330002), nullptr);
  EXPECT_TRUE(behind.token.Log().empty());
  EXPECT_EQ(OpenConnection(339999), nullptr);
  EXPECT_EQ(Pcsc().OpenCards(), 0u);
  EXPECT_EQ(Pcsc().OpenContexts(), 0u);
  EXPECT_EQ(freed_, 2);
  EXPECT_EQ(freedDirty_, 0u);

  TokenConnection* none = reinterpret_cast<TokenConnection*>(&behind);
  EXPECT_EQ(OpenConnectionById(330002, &none), kStatusNotFound);
  EXPECT_EQ(none, nullptr);
}

// Attach failing (every slot another token's) and a page read failing: the
// search gives up at the token that has the serial (a second token with the
// same serial further down is never asked), no slot count moves, and the
// record is wiped before it is freed.
TEST_F(OpenBySerial, FailuresAfterTheSerialMatchedGiveUpAndLeaveTheSlotsAlone) {
  Token& token = AddToken(ReaderName("a"), Config(340001));
  Token& twin = AddToken(ReaderName("b"), Config(340001));
  TokenConnection* held = OpenConnection(340001);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(OpenCount(340001), 1u);
  ASSERT_EQ(InvalidateArea(held, kPublicArea), kStatusSuccess);
  token.token.ClearLog();

  token.token.InjectFault({FaultKind::kForceStatus, kReadPage, 3, 1, 28});
  freed_ = 0;
  EXPECT_EQ(OpenConnection(340001), nullptr);
  EXPECT_EQ(token.Count(kGetInfo), 1u);
  EXPECT_EQ(token.Count(kReadPage), 4u);
  EXPECT_TRUE(twin.token.Log().empty());
  EXPECT_EQ(OpenCount(340001), 1u);
  EXPECT_EQ(freed_, 1);
  EXPECT_EQ(freedDirty_, 0u);
  EXPECT_EQ(Pcsc().OpenCards(), 1u);
  EXPECT_EQ(Pcsc().OpenContexts(), 1u);

  // Every other slot taken by other tokens, then a fresh token.
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  for (uint32_t i = 0; i < kSharedSlotCount; ++i) {
    SessionSlot* slot = SessionSlotAt(i);
    if (slot->serial == 0) {
      slot->serial = 500000 + i;
      slot->openConnections = 3;
    }
  }
  UnlockSharedBlocks();
  token.token.ClearLog();
  Token& fresh = AddToken(ReaderName("c"), Config(340002));
  Token& fresh2 = AddToken(ReaderName("d"), Config(340002));
  freed_ = 0;
  EXPECT_EQ(OpenConnection(340002), nullptr);
  EXPECT_EQ(fresh.Count(kGetInfo), 1u);
  EXPECT_EQ(fresh.Count(kReadPage), 0u);
  EXPECT_TRUE(fresh2.token.Log().empty());
  EXPECT_EQ(freed_, 1);
  EXPECT_EQ(freedDirty_, 0u);
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  for (uint32_t i = 0; i < kSharedSlotCount; ++i) {
    const SessionSlot* slot = SessionSlotAt(i);
    EXPECT_EQ(slot->openConnections, slot->serial == 340001 ? 1u : 3u) << "slot " << i;
  }
  UnlockSharedBlocks();
  EXPECT_EQ(token.Count(kGetInfo), 1u);
  EXPECT_EQ(Pcsc().OpenCards(), 1u);
  EXPECT_EQ(Pcsc().OpenContexts(), 1u);
  CloseConnection(held);
}

// A clock that cannot be read or set does not stop the set-up, and a token
// below version 9 is set up without a clock exchange.
TEST_F(OpenBySerial, ClockFailuresDoNotStopTheSetUp) {
  Token& refusing = AddToken(ReaderName("r"), Config(350001));
  refusing.token.InjectFault({FaultKind::kForceStatus, kGetTime, 0, 1, 20});
  Token& old = AddToken(ReaderName("o"), Config(350002, 8));
  TokenConnection* a = OpenConnection(350001);
  TokenConnection* b = OpenConnection(350002);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(refusing.Count(kSetTime), 0u);
  EXPECT_EQ(old.Count(kGetTime) + old.Count(kSetTime), 0u);
  EXPECT_EQ(old.Count(kReadPage), PublicAreaPages(8));
  CloseConnection(a);
  CloseConnection(b);
}

}  // namespace
}  // namespace connection_test
