// ReadCachedPage on a loaded area: no exchange, only the two named mutexes,
// the slot lookup, the refresh of the connection's copy of the area from the
// shared block (and, for the public area, the four key-cache entries looked
// at) and the copy of one page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/cache/memory_cache.h"
#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"
#include "transport/shared/shared_blocks.h"

namespace {

// Versions 7 (a 1,024-byte public area) and 14 (4,096 bytes); a public or a
// private page.
void BM_ReadCachedPageLoaded(benchmark::State& state) {
  const uint8_t version = static_cast<uint8_t>(state.range(0));
  const bool privatePage = state.range(1) != 0;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".bench%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);

  token_emulator::TokenConfig config;
  config.serial = 612345;
  config.version = version;
  config.suite = version >= 14 ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
  token_emulator::EmulatedToken token(config);
  fake_pcsc::EmulatedCard card(token);
  {
    fake_pcsc::FakePcsc pcsc;
    pcsc.AddReader(std::string("ZVT V.Tok Nerit-1C bench ") + suffix, &card);
    TokenConnection* connection = OpenReaderContext(0);
    if (connection == nullptr) {
      state.SkipWithError("no connection");
      return;
    }
    connection->serial = config.serial;
    connection->version = version;
    connection->flags = version >= 14 ? kDstuSuiteFlag : 0;
    const std::vector<uint8_t> key(kSessionKeySize, 0x42);
    token.OpenSession(key.data());
    std::copy(key.begin(), key.end(), connection->sessionKey);
    connection->sessionOpen = 1;
    const uint32_t page = privatePage ? PublicAreaPages(version) + 5 : 5;
    uint8_t out[kPageSize];
    if (RegisterOpen(connection) != 0 || ReadCachedPage(connection, page, out) != 0) {
      state.SkipWithError("the area did not load");
    } else {
      token.ClearLog();
      for (auto _ : state) {
        ReadCachedPage(connection, page, out);
        benchmark::DoNotOptimize(out);
      }
      if (!token.Log().empty()) state.SkipWithError("a cached read talked to the token");
    }
    CloseConnection(connection);
  }
  ReleaseTransportObjects();
  SetSharedObjectNameSuffixForTesting("");
}
BENCHMARK(BM_ReadCachedPageLoaded)
    ->ArgNames({"version", "private"})
    ->Args({7, 0})
    ->Args({14, 0})
    ->Args({7, 1})
    ->Args({14, 1});

}  // namespace

BENCHMARK_MAIN();
