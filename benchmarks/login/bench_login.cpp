// The cost of a login: the password chain of each suite (10,001 hashes),
// beside the same chain on libgcrypt's GOST R 34.11-94 as a speed peer (its
// S-box differs, so its values do not), and the exchanges of a login and
// logout against an in-process emulated token.
#include <benchmark/benchmark.h>

#include <cstring>

#include "benchmarks/common/gcrypt_peer.h"
#include "common/secure_wipe.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/channel/block_protection.h"
#include "transport/queries/device_queries.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_exchange.h"
#include "transport/login/token_login.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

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

void BM_ChainGcryptGostR341194(benchmark::State& state) {
  if (!InitGcryptPeer()) return state.SkipWithError("libgcrypt not usable");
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

// An emulated token of the suite (argument 1: DSTU) in a reader of the
// in-process PC/SC service, with a connection on it as set-up leaves it.
class EmulatedReader {
 public:
  explicit EmulatedReader(bool dstu) : token_(Config(dstu)), card_(token_) {
    pcsc_.AddReader("ZVT V.Tok Nerit-1C bench login", &card_);
    connection_ = OpenReaderContext(0);
    if (connection_ != nullptr) connection_->flags = dstu ? kDstuSuiteFlag : 0;
  }
  ~EmulatedReader() { CloseConnection(connection_); }
  TokenConnection* connection() { return connection_; }

 private:
  static token_emulator::TokenConfig Config(bool dstu) {
    token_emulator::TokenConfig config;
    config.suite = dstu ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
    config.version = dstu ? 14 : 13;
    config.password = kPassword;
    return config;
  }

  token_emulator::EmulatedToken token_;
  fake_pcsc::EmulatedCard card_;
  fake_pcsc::FakePcsc pcsc_;
  TokenConnection* connection_ = nullptr;
};

// A whole login and logout: the chain and the exchanges.
void BM_LoginAndLogout(benchmark::State& state) {
  EmulatedReader reader(state.range(0) != 0);
  TokenConnection* connection = reader.connection();
  if (connection == nullptr) return state.SkipWithError("no connection");
  for (auto _ : state) {
    if (LoginToken(connection, kPassword) != kStatusSuccess ||
        LogoutToken(connection) != kStatusSuccess) {
      return state.SkipWithError("login failed");
    }
  }
}
BENCHMARK(BM_LoginAndLogout)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The exchanges of the same login and logout alone, with V10000 and K made
// once beforehand: the device query, the protected login request and its
// verified reply, the logout; the token's side included.
void BM_LoginExchanges(benchmark::State& state) {
  const bool dstu = state.range(0) != 0;
  EmulatedReader reader(dstu);
  TokenConnection* connection = reader.connection();
  if (connection == nullptr) return state.SkipWithError("no connection");
  uint8_t value[32];
  uint8_t key[32];
  if (dstu) {
    PasswordHashChainKupyna(kPassword, value, key);
  } else {
    PasswordHashChainGost(kPassword, value, key);
  }
  for (auto _ : state) {
    DeviceInfoRecord info;
    SecureBlock block;
    StartRequest(&block, dstu ? TokenCommand::LoginDstu : TokenCommand::Login, kLevelNone, 0);
    std::memcpy(BlockData(&block), value, sizeof(value));
    const bool ok = ReadDeviceInfo(connection, &info) == kStatusSuccess &&
                    ProtectBlock(connection->flags, &block, kLevelMacAndEncryption, key) == 0 &&
                    TransmitBlock(connection, &block) == kStatusSuccess &&
                    BlockStatus(&block) == kStatusSuccess &&
                    VerifyBlock(connection->flags, key, &block) == kStatusSuccess &&
                    LogoutToken(connection) == kStatusSuccess;
    if (!ok) return state.SkipWithError("an exchange failed");
  }
  SecureWipe(value, sizeof(value));
  SecureWipe(key, sizeof(key));
}
BENCHMARK(BM_LoginExchanges)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
