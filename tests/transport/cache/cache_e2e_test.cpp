// The memory and key caches through a real, private pcscd
// (scripts/pcsc-harness): set-up loads the public area and the keys once, a
// write and an erase reach the token, and a second connection is served from
// the shared blocks without an exchange.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/common/pcsc_harness.h"
#include "transport/cache/key_cache.h"
#include "transport/cache/memory_cache.h"
#include "transport/cache/memory_store.h"
#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/login/token_login.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr uint8_t kReadPage = 0x0B;
constexpr uint8_t kKeyReads[] = {0x0E, 0x0F, 0x10, 0x11};

TokenConnection* SetUpConnection(uint32_t index) {
  TokenConnection* connection = OpenReaderContext(index);
  if (connection == nullptr) return nullptr;
  DeviceInfoRecord info;
  if (ReadDeviceInfo(connection, &info) != kStatusSuccess) return connection;
  connection->serial = info.serial;
  connection->flags = ConnectionFlags(info.flags);
  connection->version = info.version;
  RegisterOpen(connection);
  return connection;
}

uint32_t KeyReadsAt(const PcscHarness& harness, int token) {
  uint32_t reads = 0;
  for (uint8_t command : kKeyReads) reads += harness.CountAtToken(token, command);
  return reads;
}

TEST(E2eCache, SetUpLoadsOnceAndASecondConnectionReadsFromTheSharedBlocks) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".e2ecache%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);
  PcscHarness harness("--token 100001:gost:13 --token 200002:dstu:14");
  ASSERT_TRUE(harness.Started()) << harness.Error();

  for (uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    const int token = static_cast<int>(index) + 1;
    TokenConnection* first = SetUpConnection(index);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->serial, 0u);
    ASSERT_EQ(LoadArea(first, kPublicArea), kStatusSuccess);
    EXPECT_EQ(harness.CountAtToken(token, kReadPage), PublicAreaPages(first->version));
    const uint32_t keyReads = KeyReadsAt(harness, token);
    EXPECT_GE(keyReads, 4u);
    std::printf("[ counts   ] version %u: %u page reads, %u key reads\n", first->version,
                harness.CountAtToken(token, kReadPage), keyReads);

    ASSERT_EQ(LoginToken(first, "12345678"), kStatusSuccess);
    std::vector<uint8_t> data(kPageSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x30 + i);
    ASSERT_EQ(EraseSector(first, 0), kStatusSuccess);
    ASSERT_EQ(WritePage(first, 1, data.data()), kStatusSuccess);

    TokenConnection* second = SetUpConnection(index);
    ASSERT_NE(second, nullptr);
    const uint32_t pagesBefore = harness.CountAtToken(token, kReadPage);
    uint8_t page[kPageSize];
    ASSERT_EQ(ReadCachedPage(second, 1, page), kStatusSuccess);
    EXPECT_EQ(std::memcmp(page, data.data(), kPageSize), 0);
    EXPECT_EQ(harness.CountAtToken(token, kReadPage), pagesBefore);
    EXPECT_EQ(KeyReadsAt(harness, token), keyReads);

    // The token holds it: read afresh, page 1 is the same.
    ASSERT_EQ(InvalidateArea(second, kPublicArea), kStatusSuccess);
    ASSERT_EQ(ReadCachedPage(first, 1, page), kStatusSuccess);
    EXPECT_EQ(std::memcmp(page, data.data(), kPageSize), 0);
    EXPECT_EQ(harness.CountAtToken(token, kReadPage),
              pagesBefore + PublicAreaPages(first->version));

    EXPECT_EQ(LogoutToken(first), kStatusSuccess);
    CloseConnection(second);
    CloseConnection(first);
  }
  ReleaseTransportObjects();
  SetSharedObjectNameSuffixForTesting("");
}

}  // namespace
