// The cost of a login: the password chain of each suite (10,001 hashes),
// beside the same chain on libgcrypt's GOST R 34.11-94 as a speed peer (its
// S-box differs, so its values do not), and the exchanges of a login and
// logout against an in-process emulated token.
#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/password_keys.h"
#include "transport/token_status.h"

namespace {

constexpr char kPassword[] = "correct horse";

void BM_ChainGost(benchmark::State& state) {
  uint8_t value[32];
  uint8_t key[32];
  for (auto _ : state) {
    PasswordHashChainGost(kPassword, value, key);
    benchmark::DoNotOptimize(key);
  }
  SecureWipe(value, sizeof(value));
  SecureWipe(key, sizeof(key));
}
BENCHMARK(BM_ChainGost)->Unit(benchmark::kMillisecond);

void BM_ChainKupyna(benchmark::State& state) {
  uint8_t value[32];
  uint8_t key[32];
  for (auto _ : state) {
    if (PasswordHashChainKupyna(kPassword, value, key) != kStatusSuccess) {
      return state.SkipWithError("a hash step failed");
    }
    benchmark::DoNotOptimize(key);
  }
  SecureWipe(value, sizeof(value));
  SecureWipe(key, sizeof(key));
}
BENCHMARK(BM_ChainKupyna)->Unit(benchmark::kMillisecond);

bool InitGcrypt() {
  static const bool ready = [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

void BM_ChainGcryptGostR341194(benchmark::State& state) {
  if (!InitGcrypt()) return state.SkipWithError("libgcrypt not usable");
  uint8_t value[32];
  uint8_t key[32];
  for (auto _ : state) {
    gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, value, kPassword, sizeof(kPassword) - 1);
    for (int i = 1; i < 10000; ++i) gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, value, value, 32);
    gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, key, value, 32);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_ChainGcryptGostR341194)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
