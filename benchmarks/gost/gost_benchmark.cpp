// Speed of the GOST 28147-89 ECB and MAC, the GOST 34.311-95 hash and the
// password hash chain, with libgcrypt's GOST 28147 ECB and GOST R 34.11-94
// as the peer (other S-boxes; the work per byte is the same).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "benchmarks/common/gcrypt_peer.h"
#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

const uint8_t kKey[32] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b,
                          0x8c, 0x8d, 0x8e, 0x8f, 0x80, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
                          0xd7, 0xd8, 0xd9, 0xda, 0xdb, 0xdc, 0xdd, 0xde, 0xdf, 0xd0};

std::vector<uint8_t> Data(int64_t length) {
  std::vector<uint8_t> data(static_cast<size_t>(length));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  return data;
}

void ReadyCipher(Gost28147Context* context) {
  std::memset(context, 0, sizeof *context);
  Gost28147SetParam(context, DefaultDKE, kGost28147ParamDke);
  Gost28147SetParam(context, kKey, kGost28147ParamKey);
}

void BM_Gost28147Ecb(benchmark::State& state) {
  std::vector<uint8_t> data = Data(state.range(0));
  Gost28147Context context;
  ReadyCipher(&context);
  const uint32_t blocks = static_cast<uint32_t>(data.size() / 8);
  for (auto _ : state) {
    Gost28147EncryptEcb(data.data(), blocks, &context);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  SecureWipe(&context, sizeof context);
}
BENCHMARK(BM_Gost28147Ecb)->Arg(64)->Arg(kMiB);

void BM_Gost28147Mac(benchmark::State& state) {
  std::vector<uint8_t> data = Data(state.range(0));
  Gost28147Context context;
  ReadyCipher(&context);
  uint8_t mac[4];
  for (auto _ : state) {
    Gost28147Mac(data.data(), static_cast<uint32_t>(data.size()), &context);
    Gost28147GetParam(&context, mac, kGost28147ParamMac);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  SecureWipe(&context, sizeof context);
}
BENCHMARK(BM_Gost28147Mac)->Arg(64)->Arg(kMiB);

// One protection of a 64-byte command block as the transport does it: a
// fresh context (table expansion included), the MAC, ECB, the wipe.
void BM_Gost28147Protect64(benchmark::State& state) {
  std::vector<uint8_t> block = Data(64);
  Gost28147Context context;
  uint8_t mac[4];
  for (auto _ : state) {
    ReadyCipher(&context);
    Gost28147Mac(block.data(), 64, &context);
    Gost28147GetParam(&context, mac, kGost28147ParamMac);
    Gost28147EncryptEcb(block.data(), 8, &context);
    SecureWipe(&context, sizeof context);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Gost28147Protect64);

// One whole hash from a zeroed context, as the password layer runs it.
void Hash(Gost34311Context* context, const uint8_t* data, uint32_t length, uint8_t out[32]) {
  std::memset(context, 0, sizeof *context);
  Gost34311SetParam(context, DefaultDKE, kGost34311ParamDke);
  Gost34311SetParam(context, nullptr, kGost34311ParamHash);
  Gost34311Update(data, length, context);
  Gost34311Final(context);
  Gost34311GetParam(context, out, kGost34311ParamHash);
}

void BM_Gost34311Hash(benchmark::State& state) {
  std::vector<uint8_t> data = Data(state.range(0));
  auto* context = new Gost34311Context;
  uint8_t out[32];
  for (auto _ : state) {
    Hash(context, data.data(), static_cast<uint32_t>(data.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  SecureWipe(context, sizeof *context);
  delete context;
}
BENCHMARK(BM_Gost34311Hash)->Arg(32)->Arg(kMiB);

// The login chain: V1 = H(password), V(i+1) = H(V(i)) up to V10000, and the
// login key V10001; every hash from a freshly zeroed context.
void BM_Gost34311PasswordChain(benchmark::State& state) {
  const char password[] = "correct horse";
  auto* context = new Gost34311Context;
  uint8_t value[32], key[32];
  for (auto _ : state) {
    Hash(context, reinterpret_cast<const uint8_t*>(password), sizeof password - 1, value);
    for (int i = 1; i < 10000; ++i) Hash(context, value, 32, value);
    Hash(context, value, 32, key);
    benchmark::DoNotOptimize(key);
  }
  state.counters["hashes"] = benchmark::Counter(10001.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  SecureWipe(context, sizeof *context);
  SecureWipe(value, sizeof value);
  SecureWipe(key, sizeof key);
  delete context;
}
BENCHMARK(BM_Gost34311PasswordChain)->Unit(benchmark::kMillisecond);

void BM_GcryptGost28147Ecb(benchmark::State& state) {
  if (!InitGcryptPeer()) return state.SkipWithError("libgcrypt not usable");
  gcry_cipher_hd_t handle;
  if (gcry_cipher_open(&handle, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0) != 0 ||
      gcry_cipher_setkey(handle, kKey, sizeof kKey) != 0) {
    return state.SkipWithError("no GOST 28147 in libgcrypt");
  }
  std::vector<uint8_t> data = Data(state.range(0));
  for (auto _ : state) {
    gcry_cipher_encrypt(handle, data.data(), data.size(), nullptr, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  gcry_cipher_close(handle);
}
BENCHMARK(BM_GcryptGost28147Ecb)->Arg(64)->Arg(kMiB);

void BM_GcryptGostR341194(benchmark::State& state) {
  if (!InitGcryptPeer()) return state.SkipWithError("libgcrypt not usable");
  std::vector<uint8_t> data = Data(state.range(0));
  uint8_t out[32];
  for (auto _ : state) {
    gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, out, data.data(), data.size());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GcryptGostR341194)->Arg(32)->Arg(kMiB);

}  // namespace

BENCHMARK_MAIN();
