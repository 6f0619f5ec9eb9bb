// Compaction and expansion of a 6 KB container through the sibling-library
// stand-in (once per container write and read; milliseconds are fine).
#include <benchmark/benchmark.h>

#include "containers/conversion/vtoknerit1c_pki.h"
#include "tests/containers/conversion/container_builder.h"
#include "tests/containers/conversion/stub_library.h"

namespace {

constexpr char kPassword[] = "bench password";

std::vector<uint8_t> SixKilobytes(DravonInterface* library) {
  ContainerSpec spec;
  EntrySpec entry;
  for (uint8_t i = 0; i < 8; ++i) {
    KeySpec key;
    key.bytes = Pattern(40, i);
    key.params = StandardCurveParams(i % 10);
    key.params.dke = StandardDke(1 + i % 9);
    key.password = kPassword;
    key.reference = Pattern(32, i);
    entry.keys.push_back(key);
  }
  entry.attributes = {{kContainerAttributeOid1, Pattern(1450, 1)}, {kContainerAttributeOid2, Pattern(800, 2)}};
  spec.entries.push_back(entry);
  spec.attributePassword = kPassword;
  spec.protection = kPassword;
  return BuildContainer(library, spec);
}

void BM_Compact6K(benchmark::State& state) {
  StubLibrary stub;
  VTokNerit1CPKI media;
  media.SetPassword(kPassword);
  const std::vector<uint8_t> full = SixKilobytes(stub.library());
  uint32_t compactSize = 0;
  for (auto _ : state) {
    uint8_t* out = nullptr;
    if (media.CompactContainer(full.data(), static_cast<uint32_t>(full.size()), &out, &compactSize) != 1) {
      state.SkipWithError("compaction failed");
      break;
    }
    media.FreeDravonBuffer(out);
  }
  state.counters["full_bytes"] = static_cast<double>(full.size());
  state.counters["compact_bytes"] = compactSize;
}
BENCHMARK(BM_Compact6K)->Unit(benchmark::kMillisecond);

void BM_Expand6K(benchmark::State& state) {
  StubLibrary stub;
  VTokNerit1CPKI media;
  media.SetPassword(kPassword);
  const std::vector<uint8_t> full = SixKilobytes(stub.library());
  uint8_t* compact = nullptr;
  uint32_t compactSize = 0;
  media.CompactContainer(full.data(), static_cast<uint32_t>(full.size()), &compact, &compactSize);
  const std::vector<uint8_t> bytes(compact, compact + compactSize);
  media.FreeDravonBuffer(compact);
  for (auto _ : state) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (media.ExpandContainer(bytes.data(), compactSize, &out, &size) != 1) {
      state.SkipWithError("expansion failed");
      break;
    }
    media.FreeDravonBuffer(out);
  }
}
BENCHMARK(BM_Expand6K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
