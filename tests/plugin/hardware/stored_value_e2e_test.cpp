// The token's stored value across real processes through a private pcscd
// (scripts/pcsc-harness): made once by this process's hardware-crypto
// object, then read back by another process's object (hardware_peer) on the
// same token, with no second generation or store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "plugin/hardware/connection_cell.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/retained_object.h"
#include "tests/common/hex.h"
#include "tests/common/pcsc_harness.h"
#include "tests/transport/shared/peer_process.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr char kPassword[] = "12345678";
// The command codes that the harness counts at the token.
constexpr uint8_t kGenerateValue = 0x21;
constexpr uint8_t kReadStoredValue = 0x36;
constexpr uint8_t kStoreValue = 0x43;

TEST(E2eStoredValue, MadeOnceAndReadBackByAnotherProcess) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".e2estored%d", static_cast<int>(getpid()));
  // The process id keeps this run's shared blocks apart from those of tests running beside it. It
  // has to be set before the first connection, and the peer gets the same suffix so that it joins
  // these blocks.
  SetSharedObjectNameSuffixForTesting(suffix);
  PcscHarness harness("--token 100001:gost:13 --token 200002:dstu:14");
  ASSERT_TRUE(harness.Started()) << harness.Error();

  struct Token {
    int reader;
    uint32_t serial;
  };
  // Readers are numbered from 1 in the order of the --token options above: the GOST token is in
  // reader 1, the DSTU token in reader 2.
  for (const Token& token : {Token{1, 100001}, Token{2, 200002}}) {
    SCOPED_TRACE(token.serial);
    TokenConnection* connection = OpenConnection(token.serial);
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(OpenUserSession(connection, kPassword), kStatusSuccess);
    const std::shared_ptr<ConnectionCell> cell = ConnectionCell::Make(connection);
    CSPHardwareImplementationVTokNerit1C& hardware = *new CSPHardwareImplementationVTokNerit1C(cell);

    uint8_t value[32] = {};
    ASSERT_EQ(hardware.GetOrCreateStoredKey(value), 1);
    EXPECT_EQ(harness.CountAtToken(token.reader, kGenerateValue), 1u);
    EXPECT_EQ(harness.CountAtToken(token.reader, kStoreValue), 1u);
    // Taken as a base because the reads of the first call are not what is tested; the peer must
    // add exactly one.
    const uint32_t reads = harness.CountAtToken(token.reader, kReadStoredValue);

    // Started while this process still has its own session open on the token.
    PeerProcess peer(VX_HARDWARE_PEER, suffix);
    ASSERT_TRUE(peer.running());
    ASSERT_EQ(peer.Ask("open " + std::to_string(token.serial) + " " + kPassword), "0");
    // The answer 1, a space and the 32 bytes as 64 hex digits, so the comparison covers the
    // success and the value together.
    EXPECT_EQ(peer.Ask("stored"), "1 " + BytesToHex(value, sizeof value));
    EXPECT_EQ(harness.CountAtToken(token.reader, kReadStoredValue), reads + 1)
        << "one read of the stored value";
    EXPECT_EQ(harness.CountAtToken(token.reader, kGenerateValue), 1u) << "made only once";
    EXPECT_EQ(harness.CountAtToken(token.reader, kStoreValue), 1u);
    EXPECT_EQ(peer.Ask("close"), "0");

    // The object outlives the connection, so its cell is marked dead before the connection goes
    // away, in the same order as the peer's close.
    cell->MarkDead();
    EXPECT_EQ(CloseUserSession(connection), kStatusSuccess);
    CloseConnection(connection);
  }
  // Frees the objects of both rounds, whose cells are dead by now, before the transport underneath
  // is released.
  FreeRetainedObjects();
  ReleaseTransportObjects();
  SetSharedObjectNameSuffixForTesting("");
}

}  // namespace
