// Random bytes and signatures from emulated tokens of both suites through a
// real, private pcscd (scripts/pcsc-harness), inside a login session.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/common/identified_connection.h"
#include "tests/common/pcsc_harness.h"
#include "tests/common/token_wire_codes.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"
#include "transport/login/token_login.h"
#include "transport/commands/token_random.h"
#include "transport/link/token_reader.h"
#include "transport/commands/token_sign.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

namespace {

// Logs in to one token of each suite, draws random bytes, signs a hash and logs out, checking the
// results and how many commands reached the token. Steps within a token build on each other:
// signing needs the login, and the counts cover everything sent to that token so far. The last
// part shows what a logout takes away.
TEST(E2eCrypto, DrawsRandomBytesAndSignsOnTokensOfBothSuites) {
  PcscHarness harness("--token 100001:gost:9 --token 200002:dstu:14");
  ASSERT_TRUE(harness.Started()) << harness.Error();
  const struct {
    uint32_t index;
    uint32_t serial;
  } cases[] = {{0, 100001}, {1, 200002}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    DeviceInfoRecord info;
    TokenConnection* connection = OpenIdentifiedConnection(c.index, &info);
    ASSERT_NE(connection, nullptr);
    // The emulator's tokens start with this password.
    ASSERT_EQ(LoginToken(connection, "12345678"), kStatusSuccess);

    // 40 bytes from 16-byte samples: three samples, and below version 10 one
    // more that is only recorded.
    uint8_t first[40] = {};
    uint8_t second[40] = {};
    ASSERT_EQ(ReadRandom(connection, first, sizeof first), kStatusSuccess);
    ASSERT_EQ(ReadRandom(connection, second, sizeof second), kStatusSuccess);
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
    // Readers are indexed from 0, but the harness counts its tokens from 1.
    const int token = static_cast<int>(c.index) + 1;
    // Covers both reads: 2 × (3 + 1) = 8 on the version 9 token and 2 × 3 = 6 on the version 14
    // one.
    EXPECT_EQ(harness.CountAtToken(token, wire::kGetRandom), RandomNeedsRepeatTest(info.version) ? 8u : 6u);

    uint8_t hash[32];
    for (size_t i = 0; i < sizeof hash; ++i) hash[i] = static_cast<uint8_t>(i * 7 + c.index);
    uint8_t signature[kTokenSignatureSize];
    ASSERT_EQ(SignOnToken(connection, hash, signature, 0), kStatusSuccess);
    // One signature takes three commands.
    EXPECT_EQ(harness.CountAtToken(token, 0x2C), 3u);
    // Without binary-field curves only the mathematical check is skipped. The signing key follows
    // from the serial, so the public key can be computed here.
    if (token_emulator::Dstu4145Available()) {
      const std::vector<uint8_t> key = token_emulator::SampleSigningKey(c.serial);
      uint8_t publicKey[72];
      ASSERT_TRUE(token_emulator::Dstu4145PublicKey(6, key.data(), key.size(), publicKey));
      EXPECT_TRUE(token_emulator::Dstu4145Verify(6, publicKey, hash, signature));
    }

    ASSERT_EQ(LogoutToken(connection), kStatusSuccess);
    uint8_t none[8];
    // Logging out ends the right to sign, while random bytes are still served.
    EXPECT_EQ(SignOnToken(connection, hash, signature, 0), kStatusNotAuthenticated);
    EXPECT_EQ(ReadRandom(connection, none, sizeof none), kStatusSuccess);
    CloseConnection(connection);
  }
}

}  // namespace
