// The memory cache against emulated tokens: an area read from the token once
// (keys included), later readers served from memory, writes and erases kept
// in step, failures that leave the area to be read again, and formatting.
#include "transport/cache/memory_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/transport/cache/cache_fixture.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "transport/cache/key_cache.h"
#include "transport/cache/memory_store.h"
#include "transport/login/token_login.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/version_gates.h"

namespace cache_test {
namespace {

using token_emulator::FaultKind;

std::vector<uint8_t> Page(TokenConnection* connection, uint32_t index, TokenStatus* status) {
  std::vector<uint8_t> page(kPageSize);
  *status = ReadCachedPage(connection, index, page.data());
  return page;
}

bool Erased(const std::vector<uint8_t>& page) {
  return std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == kErasedByte; });
}

class MemoryCache : public CacheTest {
 protected:
  uint32_t PublicPages() const { return PublicAreaPages(GetParam().version); }
};

// What connection set-up costs: every public page and every key value once;
// another connection of the user then loads with no exchange at all.
TEST_P(MemoryCache, LoadingReadsEachPageAndKeyValueOnce) {
  token_emulator::TokenConfig config = Config();
  config.crypto.signingKey = Bytes(31, 0x29);
  if (!token_emulator::Dstu4145Available()) GTEST_SKIP() << "no binary-field curves here";
  EmulatedStorage& storage = Add(config);
  TokenConnection* first = storage.Connect(false);
  ASSERT_EQ(LoadArea(first, kPublicArea), kStatusSuccess);
  EXPECT_EQ(storage.Count(kReadPage), PublicPages());
  EXPECT_EQ(storage.Count(kReadSigningParameters), Chunks(kParameterBlockSize));
  EXPECT_EQ(storage.Count(kReadSigningPublicKey), Chunks(kSigningPublicKeySize));
  EXPECT_EQ(storage.Count(kReadAgreementParameters), 1u);  // 26
  EXPECT_EQ(storage.Count(kReadAgreementPublicKey), 1u);   // 26
  std::printf("[ counts   ] version %u: %zu page reads, %zu key reads, %zu exchanges in all\n",
              GetParam().version, storage.Count(kReadPage),
              storage.Exchanges() - storage.Count(kReadPage), storage.Exchanges());

  storage.token().ClearLog();
  TokenConnection* second = storage.Connect(false);
  ASSERT_EQ(LoadArea(second, kPublicArea), kStatusSuccess);
  TokenStatus status;
  EXPECT_TRUE(Erased(Page(second, PublicPages() - 1, &status)));
  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(CachedSigningParameters(second, nullptr), kStatusSuccess);
  EXPECT_EQ(storage.Exchanges(), 0u);
}

// A public page sealed while this connection has no session (the token is
// in another's session): the load logs the token out and reads that page
// again; the private area answers the 22.
TEST_P(MemoryCache, APublicLoadOutsideAForeignSessionLogsOutOnce) {
  EmulatedStorage& storage = Add(Config());
  TokenConnection* outside = storage.Connect(false);
  const std::vector<uint8_t> foreign = Bytes(32, 0x90);
  storage.token().OpenSession(foreign.data());
  EXPECT_EQ(LoadArea(outside, kPrivateArea), kStatusAlreadyAuthenticated);
  EXPECT_EQ(storage.Count(kLogout), 0u);
  ASSERT_EQ(LoadArea(outside, kPublicArea), kStatusSuccess);
  EXPECT_EQ(storage.Count(kLogout), 1u);
  EXPECT_EQ(storage.Count(kReadPage), 1 + PublicPages() + 1);
}

TEST_P(MemoryCache, WritesAndErasesKeepEveryConnectionInStep) {
  EmulatedStorage& storage = Add(Config());
  TokenConnection* writer = storage.Connect(true);
  TokenConnection* reader = storage.Connect(true);
  TokenStatus status;
  ASSERT_TRUE(Erased(Page(reader, 1, &status)));
  const std::vector<uint8_t> data = Bytes(kPageSize, 0x3C);
  const std::vector<uint8_t> container = Bytes(kPageSize, 0x7A);
  const uint32_t firstPrivate = PublicPages();
  ASSERT_EQ(WritePage(writer, 1, data.data()), kStatusSuccess);
  ASSERT_EQ(WritePage(writer, firstPrivate, container.data()), kStatusSuccess);
  storage.token().ClearLog();
  EXPECT_EQ(Page(reader, 1, &status), data);
  EXPECT_EQ(Page(reader, firstPrivate, &status), container);
  EXPECT_EQ(storage.Exchanges(), 0u);

  // The token holds what the cache shows: read afresh, the pages are the same.
  ASSERT_EQ(InvalidateArea(reader, kPublicArea), kStatusSuccess);
  ASSERT_EQ(InvalidateArea(reader, kPrivateArea), kStatusSuccess);
  EXPECT_EQ(Page(reader, 1, &status), data);
  EXPECT_EQ(Page(reader, firstPrivate, &status), container);
  EXPECT_EQ(storage.Count(kReadPage), PublicPages() + kPrivateAreaPages);

  // An erased sector is erased in every connection's view, at no exchange.
  ASSERT_EQ(EraseSector(writer, PublicAreaSectors(GetParam().version)), kStatusSuccess);
  storage.token().ClearLog();
  EXPECT_TRUE(Erased(Page(reader, firstPrivate, &status)));
  EXPECT_EQ(Page(reader, 1, &status), data);
  EXPECT_EQ(storage.Count(kReadPage), 0u);
}

// A write the token refuses or whose reply is lost leaves the area to be
// read again, so that the cache shows what the token holds.
TEST_P(MemoryCache, AFailedWriteLeavesTheAreaToBeReadAgain) {
  EmulatedStorage& storage = Add(Config());
  TokenConnection* connection = storage.Connect(true);
  TokenStatus status;
  ASSERT_TRUE(Erased(Page(connection, 2, &status)));
  const std::vector<uint8_t> data = Bytes(kPageSize, 0x44);
  storage.token().InjectFault({FaultKind::kDropReply, 0x46, 0, 1, 0});
  EXPECT_EQ(WritePage(connection, 2, data.data()), kStatusSendFailed);
  storage.token().ClearLog();
  EXPECT_EQ(Page(connection, 2, &status), data);  // the token did write it
  EXPECT_EQ(storage.Count(kReadPage), PublicPages());

  // Not erased: 30, the page as it was, the area read again.
  const std::vector<uint8_t> other = Bytes(kPageSize, 0x55);
  EXPECT_EQ(WritePage(connection, 2, other.data()), kStatusPageNotErased);
  storage.token().ClearLog();
  EXPECT_EQ(Page(connection, 2, &status), data);
  EXPECT_EQ(storage.Count(kReadPage), PublicPages());

  // Past the private area: the token refuses it (28), the private area is not loaded.
  ASSERT_TRUE(Erased(Page(connection, PublicPages(), &status)));
  storage.token().ClearLog();
  EXPECT_EQ(WritePage(connection, PublicPages() + kPrivateAreaPages, other.data()),
            kStatusAddressOutOfRange);
  EXPECT_TRUE(Erased(Page(connection, PublicPages(), &status)));
  EXPECT_EQ(storage.Count(kReadPage), kPrivateAreaPages);
}

TEST_P(MemoryCache, FormatResetsBothCachesAndTheKeys) {
  token_emulator::TokenConfig config = Config();
  config.crypto.signingKey = Bytes(31, 0x29);
  EmulatedStorage& storage = Add(config);
  TokenConnection* connection = storage.Connect(true);
  const std::vector<uint8_t> data = Bytes(kPageSize, 0x21);
  ASSERT_EQ(WritePage(connection, 1, data.data()), kStatusSuccess);
  ASSERT_EQ(WritePage(connection, PublicPages() + 3, data.data()), kStatusSuccess);
  storage.token().ClearLog();

  ASSERT_EQ(FormatDevice(connection, "87654321"), kStatusSuccess);
  EXPECT_EQ(storage.Count(GetParam().version >= 14 ? 0x8C : 0x0C), 1u);
  EXPECT_EQ(storage.Exchanges(), 1u);
  // The format ended the token's session: log in with the new password.
  ASSERT_EQ(LoginToken(connection, "87654321"), kStatusSuccess);
  storage.token().ClearLog();
  TokenStatus status;
  EXPECT_TRUE(Erased(Page(connection, PublicPages() + 3, &status)));
  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(storage.Exchanges(), 0u);
  // A public page: no page read, but the stale key entries are read again (both absent now).
  EXPECT_TRUE(Erased(Page(connection, 1, &status)));
  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(storage.Count(kReadPage), 0u);
  EXPECT_EQ(storage.Count(kReadSigningParameters), 1u);
  EXPECT_EQ(CachedSigningParameters(connection, nullptr), kStatusKeyAbsent);
  EXPECT_EQ(storage.Count(kReadSigningParameters), 1u);
}

// A format that fails after it may have reached the token (refused, though
// the token formatted all the same, or its reply lost) leaves nothing of the
// old contents to be served: both areas and the four key entries are read
// again. A password too long to send answers 8 before anything is sent and
// leaves the caches as they were.
TEST_P(MemoryCache, AFailedFormatLeavesBothAreasAndTheKeysToBeReadAgain) {
  struct Case {
    const char* what;
    FaultKind fault;
    std::string password;
    TokenStatus status;
    bool sent;  // and so the token formatted, the caches to be read again
  };
  const Case cases[] = {
      {"refused", FaultKind::kForceStatus, "87654321", kStatusEraseFailed, true},
      {"reply lost", FaultKind::kDropReply, "87654321", kStatusSendFailed, true},
      {"password over 64", FaultKind::kForceStatus, std::string(65, '7'), kStatusInvalidParameter, false},
  };
  const std::vector<uint8_t> data = Bytes(kPageSize, 0x21);
  const uint32_t privatePage = PublicPages() + 3;
  uint32_t serial = Config().serial;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    token_emulator::TokenConfig config = Config();
    config.serial = ++serial;
    config.crypto.signingKey = Bytes(31, 0x29);
    storages_.clear();  // one emulated reader at a time
    EmulatedStorage& storage = Add(config);
    TokenConnection* connection = storage.Connect(true);
    // Both areas loaded, the key entries filled.
    ASSERT_EQ(WritePage(connection, 1, data.data()), kStatusSuccess);
    ASSERT_EQ(WritePage(connection, privatePage, data.data()), kStatusSuccess);
    storage.token().InjectFault({c.fault, token_emulator::kAnyCommand, 0, 1, kStatusEraseFailed});
    storage.token().ClearLog();

    EXPECT_EQ(FormatDevice(connection, c.password.c_str()), c.status);
    EXPECT_EQ(storage.Exchanges(), c.sent ? 1u : 0u);
    if (c.sent) {
      ASSERT_EQ(LoginToken(connection, "87654321"), kStatusSuccess);  // the format ended the session
    }
    storage.token().ClearLog();
    const std::vector<uint8_t> expected = c.sent ? std::vector<uint8_t>(kPageSize, kErasedByte) : data;
    TokenStatus status;
    EXPECT_EQ(Page(connection, privatePage, &status), expected);
    EXPECT_EQ(Page(connection, 1, &status), expected);
    EXPECT_EQ(CachedSigningParameters(connection, nullptr), c.sent ? kStatusKeyAbsent : kStatusSuccess);
    EXPECT_EQ(storage.Count(kReadPage), c.sent ? PublicPages() + kPrivateAreaPages : 0u);
    for (uint8_t read : {kReadSigningParameters, kReadSigningPublicKey, kReadAgreementParameters,
                         kReadAgreementPublicKey}) {
      EXPECT_EQ(storage.Count(read), c.sent ? 1u : 0u) << int(read);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, MemoryCache,
                         ::testing::Values(Generation{token_emulator::Suite::kGost, 7},
                                           Generation{token_emulator::Suite::kGost, 13},
                                           Generation{token_emulator::Suite::kDstu, 14}),
                         GenerationName);

// Version 1: every page asked for at level 2 under the shifted index; before
// any login the public pages come sealed under the all-zero key.
class Version1Cache : public CacheTest {};

TEST_P(Version1Cache, PublicAreaLoadsBeforeLoginAndIndexesAreShifted) {
  EmulatedStorage& storage = Add(Config(1));
  TokenConnection* connection = storage.Connect(false);
  ASSERT_EQ(LoadArea(connection, kPublicArea), kStatusSuccess);
  const auto log = storage.token().Log();
  ASSERT_GE(log.size(), 32u);
  for (uint32_t page = 0; page < 32; ++page) {
    EXPECT_EQ(log[page].command, kReadPage);
    EXPECT_EQ(log[page].parameter, 64 + page);
    EXPECT_EQ(log[page].level, 2);
  }
  EXPECT_EQ(storage.Count(kLogout), 0u);
  TokenConnection* inside = storage.Connect(true);
  storage.token().ClearLog();
  ASSERT_EQ(EraseSector(inside, 0), kStatusSuccess);
  ASSERT_EQ(storage.token().Log().size(), 1u);
  EXPECT_EQ(storage.token().Log()[0].parameter, 2);
}

INSTANTIATE_TEST_SUITE_P(Gost, Version1Cache,
                         ::testing::Values(Generation{token_emulator::Suite::kGost, 1}),
                         GenerationName);

class CachedPageBounds : public CacheTest {};

TEST_P(CachedPageBounds, FollowTheVersion) {
  for (uint8_t version : {7, 8}) {
    SCOPED_TRACE("version " + std::to_string(version));
    EmulatedStorage& storage = Fresh(version);
    TokenConnection* connection = storage.Connect(true);
    const uint32_t end = version < 8 ? 128 : 224;
    TokenStatus status;
    EXPECT_TRUE(Erased(Page(connection, end - 1, &status)));
    EXPECT_EQ(status, kStatusSuccess);
    const size_t reads = storage.Exchanges();
    Page(connection, end, &status);
    EXPECT_EQ(status, kStatusInvalidParameter);
    Page(connection, 0xFFFFFFFFu, &status);
    EXPECT_EQ(status, kStatusInvalidParameter);
    EXPECT_EQ(storage.Exchanges(), reads);
  }
}

// A token with more memory than the connection's version gives the cache
// room for (128 public pages where version 7 has 32): the token takes a
// write to page 128, the cache cannot place it. 28, and the area the page
// falls in as far as the connection knows, the private one, is read again.
TEST_P(CachedPageBounds, AWriteTheTokenTakesButTheCacheCannotPlaceAnswers28AndIsReadAgain) {
  EmulatedStorage& storage = Add(Config(13));
  TokenConnection* connection = storage.Connect(true);
  connection->version = 7;
  TokenStatus status;
  ASSERT_TRUE(Erased(Page(connection, 127, &status)));  // the private area loaded
  storage.token().ClearLog();
  const std::vector<uint8_t> data = Bytes(kPageSize, 0x66);
  EXPECT_EQ(WritePage(connection, 128, data.data()), kStatusAddressOutOfRange);
  const auto log = storage.token().Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].status, kStatusSuccess);  // the token took it
  storage.token().ClearLog();
  EXPECT_TRUE(Erased(Page(connection, 127, &status)));
  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(storage.Count(kReadPage), kPrivateAreaPages);
}

INSTANTIATE_TEST_SUITE_P(Gost, CachedPageBounds,
                         ::testing::Values(Generation{token_emulator::Suite::kGost, 13}),
                         GenerationName);

}  // namespace
}  // namespace cache_test
