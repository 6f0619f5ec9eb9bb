// Kupyna speed through the public calls.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "crypto/kupyna/kupyna.h"

namespace {

std::vector<uint8_t> Message(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  return data;
}

// One hash of a whole message of bytes into value.
bool Hash(KupynaContext* context, uint32_t hashBits, const uint8_t* data, uint64_t bits,
          uint8_t* value) {
  return KupynaSetParam(context, &hashBits, kKupynaParamHashBits) == 1 &&
         KupynaUpdate(data, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                      context) == 1 &&
         KupynaFinal(context) == 1 && KupynaGetParam(context, value, kKupynaParamValue) == 1;
}

// Whole messages of range(1) bytes; arg 0 is the hash size. With leadBits > 0
// the message follows that many bits, so every block is realigned.
void HashBytes(benchmark::State& state, uint32_t leadBits) {
  const uint32_t hashBits = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> data = Message(static_cast<size_t>(state.range(1)));
  const uint8_t lead = 0xA0;
  KupynaContext* context = KupynaNew();
  uint8_t value[64];
  for (auto _ : state) {
    bool ok = KupynaSetParam(context, &hashBits, kKupynaParamHashBits) == 1 &&
              KupynaUpdate(&lead, leadBits, 0, context) == 1 &&
              KupynaUpdate(data.data(), static_cast<uint32_t>(8 * data.size()),
                           static_cast<uint32_t>((8 * static_cast<uint64_t>(data.size())) >> 32),
                           context) == 1 &&
              KupynaFinal(context) == 1 && KupynaGetParam(context, value, kKupynaParamValue) == 1;
    if (!ok) state.SkipWithError("a hash step failed");
    benchmark::DoNotOptimize(value);
  }
  KupynaFree(context);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

void BM_KupynaBytes(benchmark::State& state) { HashBytes(state, 0); }
void BM_KupynaBytesAfter3Bits(benchmark::State& state) { HashBytes(state, 3); }

BENCHMARK(BM_KupynaBytes)
    ->ArgNames({"n", "bytes"})
    ->Args({256, 1 << 20})
    ->Args({512, 1 << 20})
    ->Args({256, 32});
BENCHMARK(BM_KupynaBytesAfter3Bits)->ArgNames({"n", "bytes"})->Args({256, 1 << 20});

// The password chain: V1 = H(password), V(i+1) = H(V(i)) up to V10000, and
// the login key H(V10000): 10,001 Kupyna-256 hashes in one context.
void BM_KupynaPasswordChain(benchmark::State& state) {
  const char password[] = "correct horse battery";
  const uint64_t passwordBits = 8 * (sizeof(password) - 1);
  uint8_t value[32];
  uint8_t key[32];
  for (auto _ : state) {
    KupynaContext* context = KupynaNew();
    bool ok = context != nullptr &&
              Hash(context, 256, reinterpret_cast<const uint8_t*>(password), passwordBits, value);
    for (int i = 1; ok && i < 10000; ++i) ok = Hash(context, 256, value, 256, value);
    ok = ok && Hash(context, 256, value, 256, key);
    KupynaFree(context);
    if (!ok) state.SkipWithError("a hash step failed");
    benchmark::DoNotOptimize(key);
  }
  std::memset(value, 0, sizeof(value));
  std::memset(key, 0, sizeof(key));
}
BENCHMARK(BM_KupynaPasswordChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
