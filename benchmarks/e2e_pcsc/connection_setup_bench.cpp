// Opening a connection by serial number through a private pcscd
// (scripts/pcsc-harness): to a token whose area and keys the shared blocks
// already hold (the device information of each reader searched and the
// clock read), and to a token seen afresh (the whole public area and the
// keys read as well). Argument: the serial; 200002 sits behind 100001.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "tests/common/pcsc_harness.h"
#include "transport/cache/key_cache.h"
#include "transport/cache/memory_cache.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"
#include "transport/shared/shared_blocks.h"

namespace {

void OpenAndClose(benchmark::State& state, uint32_t serial) {
  TokenConnection* connection = OpenConnection(serial);
  if (connection == nullptr) state.SkipWithError("the token did not open");
  CloseConnection(connection);
}

void BM_OpenLoadedToken(benchmark::State& state) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  // Held open, so the token's slot and caches stay.
  TokenConnection* held = OpenConnection(serial);
  if (held == nullptr) {
    state.SkipWithError("the token did not open");
    return;
  }
  for (auto _ : state) OpenAndClose(state, serial);
  CloseConnection(held);
}
BENCHMARK(BM_OpenLoadedToken)->Arg(100001)->Arg(200002)->UseRealTime();

void BM_OpenFreshToken(benchmark::State& state) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  TokenConnection* held = OpenConnection(serial);
  if (held == nullptr) {
    state.SkipWithError("the token did not open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    InvalidateArea(held, kPublicArea);
    InvalidateKeyCache(held);
    state.ResumeTiming();
    OpenAndClose(state, serial);
  }
  CloseConnection(held);
}
BENCHMARK(BM_OpenFreshToken)->Arg(100001)->Arg(200002)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".benchconn%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);
  auto harness = std::make_unique<PcscHarness>(
      "--token 100001:gost:13 --other --token 200002:dstu:14 --clock now --clock-runs");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_connection_setup: the harness did not start: %s\n",
                 harness->Error().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseTransportObjects();
  return 0;
}
