// Kalyna speed: ECB of 1 MiB for every variant, the 64-byte MAC of the DSTU
// block protection, and a context's whole life for one protected block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "crypto/kalyna/kalyna.h"

namespace {

constexpr size_t kMiB = 1 << 20;

KalynaContext* Keyed(uint32_t blockBits, uint32_t keyBits) {
  KalynaContext* context = KalynaNew();
  std::vector<uint8_t> key(keyBits / 8, 0x2B);
  KalynaSetParam(context, &blockBits, kKalynaParamBlockBits);
  KalynaSetParam(context, &keyBits, kKalynaParamKeyBits);
  KalynaSetParam(context, key.data(), kKalynaParamKey);
  return context;
}

void Ecb(benchmark::State& state, bool encrypt) {
  const auto blockBits = static_cast<uint32_t>(state.range(0));
  const auto keyBits = static_cast<uint32_t>(state.range(1));
  KalynaContext* context = Keyed(blockBits, keyBits);
  std::vector<uint8_t> data(kMiB, 0x5A);
  const auto blocks = static_cast<uint32_t>(kMiB / (blockBits / 8));
  for (auto _ : state) {
    benchmark::DoNotOptimize(encrypt ? KalynaEncryptEcb(data.data(), blocks, context)
                                     : KalynaDecryptEcb(data.data(), blocks, context));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMiB);
  KalynaFree(context);
}

void BM_EcbEncrypt(benchmark::State& state) { Ecb(state, true); }
void BM_EcbDecrypt(benchmark::State& state) { Ecb(state, false); }

void Variants(benchmark::internal::Benchmark* b) {
  b->ArgNames({"block", "key"});
  b->Args({128, 128})->Args({128, 256})->Args({256, 256})->Args({256, 512})->Args({512, 512});
}

BENCHMARK(BM_EcbEncrypt)->Apply(Variants);
BENCHMARK(BM_EcbDecrypt)->Apply(Variants);

// The MAC of one 64-byte block body on a context already keyed.
void BM_Mac64(benchmark::State& state) {
  KalynaContext* context = Keyed(256, 256);
  uint8_t data[64] = {1, 2, 3};
  for (auto _ : state) benchmark::DoNotOptimize(KalynaMac(data, 512, context));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64);
  KalynaFree(context);
}
BENCHMARK(BM_Mac64);

// New, key set-up and free: what each protected block pays before its MAC.
void BM_NewKeyFree(benchmark::State& state) {
  for (auto _ : state) {
    KalynaContext* context = Keyed(256, 256);
    benchmark::DoNotOptimize(context);
    KalynaFree(context);
  }
}
BENCHMARK(BM_NewKeyFree);

// The whole protection of one block: new, key, 64-bit MAC of 64 bytes, free.
void BM_ProtectBlock(benchmark::State& state) {
  uint8_t data[64] = {1, 2, 3};
  uint8_t mac[8];
  const uint32_t macBits = 64;
  for (auto _ : state) {
    KalynaContext* context = Keyed(256, 256);
    KalynaSetParam(context, &macBits, kKalynaParamMacBits);
    KalynaMac(data, 512, context);
    KalynaGetParam(context, mac, kKalynaParamMac);
    benchmark::DoNotOptimize(mac);
    KalynaFree(context);
  }
}
BENCHMARK(BM_ProtectBlock);

}  // namespace

BENCHMARK_MAIN();
