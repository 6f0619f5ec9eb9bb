// Format, login and logout of emulated tokens of both suites through a real,
// private pcscd (scripts/pcsc-harness).
#include <gtest/gtest.h>

#include "tests/common/identified_connection.h"
#include "tests/common/token_wire_codes.h"
#include "tests/common/pcsc_harness.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"
#include "transport/protocol/secure_block.h"
#include "transport/login/token_login.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

namespace {

// Token 1: GOST, version 13; token 2: DSTU, version 14; both start with the
// emulator's default password.
TEST(E2eLogin, FormatsLogsInAndOutTokensOfBothSuites) {
  PcscHarness harness("--token 100001:gost:13 --token 200002:dstu:14");
  ASSERT_TRUE(harness.Started()) << harness.Error();
  const struct {
    uint32_t index;
    bool dstu;
    uint8_t format;
    uint8_t login;
  } cases[] = {{0, false, wire::kFormat, wire::kLogin},
                {1, true, wire::kFormatDstu, wire::kLoginDstu}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    DeviceInfoRecord info;
    TokenConnection* connection = OpenIdentifiedConnection(c.index, &info);
    ASSERT_NE(connection, nullptr);
    const int token = static_cast<int>(c.index) + 1;

    EXPECT_EQ(LoginToken(connection, "not it"), kStatusWrongPassword);
    ASSERT_EQ(LoginToken(connection, "12345678"), kStatusSuccess);
    EXPECT_EQ(IsDstuSuite(connection->flags), c.dstu);
    EXPECT_EQ(LoginToken(connection, "12345678"), kStatusAlreadyAuthenticated);
    ASSERT_EQ(LogoutToken(connection), kStatusSuccess);

    const char* password = "\xcd\xee\xe2\xe8\xe9 \xef\xe0\xf0\xee\xeb\xfc";
    ASSERT_EQ(FormatsWithDstu(connection->version) ? FormatTokenKupyna(connection, password)
                                                   : FormatTokenGost(connection, password),
              kStatusSuccess);
    EXPECT_EQ(harness.CountAtToken(token, c.format), 1u);
    EXPECT_EQ(LoginToken(connection, "12345678"), kStatusWrongPassword);
    ASSERT_EQ(LoginToken(connection, password), kStatusSuccess);
    EXPECT_EQ(connection->sessionOpen, 1);
    EXPECT_EQ(harness.CountAtToken(token, c.login), 5u);
    ASSERT_EQ(LogoutToken(connection), kStatusSuccess);
    EXPECT_EQ(connection->sessionOpen, 0);
    CloseConnection(connection);
  }
}

}  // namespace
