// The plug-in's cost per command: protect one request and verify one reply
// at level 2, in each suite, and the part of it that the cipher context's
// life takes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"

namespace {

const uint8_t kKey[kProtectionKeySize] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

SecureBlock Request() {
  SecureBlock block;
  for (size_t i = 0; i < sizeof(block.bytes); ++i) block.bytes[i] = static_cast<uint8_t>(i * 3);
  block.bytes[0] = kDirectionRequest;
  return block;
}

void ProtectVerify(benchmark::State& state, uint32_t flags) {
  const SecureBlock request = Request();
  for (auto _ : state) {
    SecureBlock block = request;
    ProtectBlock(flags, &block, kLevelMacAndEncryption, kKey);
    benchmark::DoNotOptimize(VerifyBlock(flags, kKey, &block));
  }
}

void BM_ProtectVerifyGost(benchmark::State& state) { ProtectVerify(state, 0); }
void BM_ProtectVerifyDstu(benchmark::State& state) { ProtectVerify(state, kDstuSuiteFlag); }
BENCHMARK(BM_ProtectVerifyGost);
BENCHMARK(BM_ProtectVerifyDstu);

// One GOST context as every step sets it up: zeroed, table, key, wiped.
void BM_GostContextLife(benchmark::State& state) {
  for (auto _ : state) {
    Gost28147Context context;
    std::memset(&context, 0, sizeof(context));
    Gost28147SetParam(&context, DefaultDKE, kGost28147ParamDke);
    Gost28147SetParam(&context, kKey, kGost28147ParamKey);
    benchmark::DoNotOptimize(&context);
    SecureWipe(&context, sizeof(context));
  }
}
BENCHMARK(BM_GostContextLife);

// One DSTU context: created with its copy of the standard tables, then freed.
void BM_KalynaNewFree(benchmark::State& state) {
  for (auto _ : state) {
    KalynaContext* context = KalynaNew();
    benchmark::DoNotOptimize(context);
    KalynaFree(context);
  }
}
BENCHMARK(BM_KalynaNewFree);

// The same with the 256/256 key schedule, as each DSTU step has it.
void BM_KalynaNewKeyFree(benchmark::State& state) {
  const uint32_t bits = 256;
  for (auto _ : state) {
    KalynaContext* context = KalynaNew();
    KalynaSetParam(context, &bits, kKalynaParamBlockBits);
    KalynaSetParam(context, &bits, kKalynaParamKeyBits);
    KalynaSetParam(context, kKey, kKalynaParamKey);
    benchmark::DoNotOptimize(context);
    KalynaFree(context);
  }
}
BENCHMARK(BM_KalynaNewKeyFree);

}  // namespace

BENCHMARK_MAIN();
