// ReadObject of a 3,000-byte key container on an opened device object,
// through a private pcscd (scripts/pcsc-harness): the first read after the
// private area's cache was dropped (its 96 pages read from the token), and a
// read that the shared cache serves (no exchange).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "plugin/device/vtoknerit1c.h"
#include "plugin/entry/plugin_entry.h"
#include "tests/common/pcsc_harness.h"
#include "transport/cache/memory_cache.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr uint32_t kContainerType = 5;
constexpr uint32_t kContainerLength = 3000;

struct Opened {
  IVXVTNerit1C* device = nullptr;
  ~Opened() {
    if (device != nullptr) device->Release();
  }
};

// The device object opened on the token of that name, holding a container.
bool OpenWithContainer(const char* name, Opened* opened) {
  opened->device = CreateVTokNerit1C();
  if (opened->device == nullptr || opened->device->Open(name, "12345678", 0) != VX_RESULT_OK) {
    return false;
  }
  std::vector<uint8_t> data(kContainerLength);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  return opened->device->WriteObject(nullptr, kContainerType, data.data(), kContainerLength, 0) ==
         VX_RESULT_OK;
}

TokenConnection* ConnectionOf(IVXVTNerit1C* device) {
  return static_cast<VTokNerit1C*>(device)->connection();
}

void Read(benchmark::State& state, IVXVTNerit1C* device) {
  uint8_t buffer[4096];
  uint32_t length = 0;
  if (device->ReadObject(nullptr, kContainerType, buffer, &length, 0) != VX_RESULT_OK ||
      length != kContainerLength) {
    state.SkipWithError("the container did not read back");
  }
  benchmark::DoNotOptimize(buffer);
}

void BM_FirstContainerRead(benchmark::State& state, const char* name) {
  Opened opened;
  if (!OpenWithContainer(name, &opened)) {
    state.SkipWithError("the token did not open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    InvalidateArea(ConnectionOf(opened.device), kPrivateArea);
    state.ResumeTiming();
    Read(state, opened.device);
  }
}
BENCHMARK_CAPTURE(BM_FirstContainerRead, gost, "100001")->UseRealTime();
BENCHMARK_CAPTURE(BM_FirstContainerRead, dstu, "200002")->UseRealTime();

void BM_CachedContainerRead(benchmark::State& state, const char* name) {
  Opened opened;
  if (!OpenWithContainer(name, &opened)) {
    state.SkipWithError("the token did not open");
    return;
  }
  for (auto _ : state) Read(state, opened.device);
}
BENCHMARK_CAPTURE(BM_CachedContainerRead, gost, "100001")->UseRealTime();
BENCHMARK_CAPTURE(BM_CachedContainerRead, dstu, "200002")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".benchstore%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);
  PluginDllMain(nullptr, kProcessAttach, nullptr);
  auto harness = std::make_unique<PcscHarness>(
      "--token 100001:gost:13 --token 200002:dstu:14 --clock now --clock-runs");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_stored_objects: the harness did not start: %s\n",
                 harness->Error().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  harness.reset();
  PluginDllMain(nullptr, kProcessDetach, nullptr);
  ReleaseTransportObjects();
  return 0;
}
