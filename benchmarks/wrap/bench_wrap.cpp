// The key wraps and unwraps of both sizes against an emulated token of
// either suite in a reader of the in-process PC/SC service. Besides the time
// of one operation each run reports the exchanges it sent, the time the
// token's side spent answering them (the emulator's command handling and
// its crypto), and the share left to the host: the plug-in's protection,
// verification and CFB, and the in-process PC/SC calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_wrap.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

namespace {

using Clock = std::chrono::steady_clock;

// The emulated card with the time spent inside it added up.
class TimedCard : public fake_pcsc::FakeCard {
 public:
  explicit TimedCard(token_emulator::EmulatedToken& token) : card_(token) {}
  bool Present() const override { return card_.Present(); }
  void PowerUp() override { card_.PowerUp(); }
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) override {
    const Clock::time_point start = Clock::now();
    std::vector<uint8_t> response = card_.Transmit(apdu, length);
    inside_ += Clock::now() - start;
    ++exchanges_;
    return response;
  }
  void Reset() {
    inside_ = {};
    exchanges_ = 0;
  }
  double InsideSeconds() const { return std::chrono::duration<double>(inside_).count(); }
  size_t exchanges() const { return exchanges_; }

 private:
  fake_pcsc::EmulatedCard card_;
  Clock::duration inside_{};
  size_t exchanges_ = 0;
};

token_emulator::TokenConfig Config(bool dstu) {
  token_emulator::TokenConfig config;
  config.suite = dstu ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
  config.version = dstu ? 14 : 13;
  return config;
}

// A token in session with a connection on it and its transform key loaded.
class WrapBench {
 public:
  explicit WrapBench(bool dstu) : token_(Config(dstu)), card_(token_) {
    pcsc_.AddReader("ZVT V.Tok Nerit-1C bench wrap", &card_);
    uint8_t sessionKey[kSessionKeySize];
    for (uint32_t i = 0; i < kSessionKeySize; ++i) sessionKey[i] = static_cast<uint8_t>(0x21 + i);
    token_.OpenSession(sessionKey);
    connection_ = OpenReaderContext(0);
    if (connection_ == nullptr) return;
    connection_->flags = dstu ? kDstuSuiteFlag : 0;
    connection_->version = dstu ? 14 : 13;
    connection_->sessionOpen = 1;
    std::memcpy(connection_->sessionKey, sessionKey, kSessionKeySize);
    uint8_t block[kKeyBlockSize];
    for (uint32_t i = 0; i < kKeyBlockSize; ++i) block[i] = static_cast<uint8_t>(0x5A ^ i);
    if (SetKeyBlock32(connection_, block) != kStatusSuccess) {
      CloseConnection(connection_);
      connection_ = nullptr;
    }
  }
  ~WrapBench() { CloseConnection(connection_); }
  TokenConnection* connection() { return connection_; }
  TimedCard& card() { return card_; }

 private:
  token_emulator::EmulatedToken token_;
  TimedCard card_;
  fake_pcsc::FakePcsc pcsc_;
  TokenConnection* connection_ = nullptr;
};

using WrapCall = TokenStatus (*)(TokenConnection*, const uint8_t*, uint8_t*);

// Runs `call` from `in` to `out` each iteration; `prepare` makes the input
// once (the unwraps take a wrap made beforehand).
void RunWrap(benchmark::State& state, WrapCall call, WrapCall prepare, size_t inSize,
             size_t outSize) {
  WrapBench bench(state.range(0) != 0);
  TokenConnection* connection = bench.connection();
  if (connection == nullptr) return state.SkipWithError("no connection");
  std::vector<uint8_t> key(kWrappedKeySize);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(7 * i + 1);
  std::vector<uint8_t> in(inSize);
  std::vector<uint8_t> out(outSize);
  if (prepare == nullptr) {
    in = key;
  } else if (prepare(connection, key.data(), in.data()) != kStatusSuccess) {
    return state.SkipWithError("the wrap to unwrap failed");
  }
  bench.card().Reset();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (call(connection, in.data(), out.data()) != kStatusSuccess) {
      return state.SkipWithError("the operation failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const double inside = bench.card().InsideSeconds();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["exchanges"] = static_cast<double>(bench.card().exchanges()) / iterations;
  state.counters["token_us"] = 1e6 * inside / iterations;
  state.counters["host_us"] = 1e6 * (total - inside) / iterations;
  state.counters["host_share"] = total > 0 ? (total - inside) / total : 0;
}

void BM_Wrap44(benchmark::State& state) {
  RunWrap(state, TokenWrapKey44, nullptr, kWrappedKeySize, kKeyWrap44Size);
}
void BM_Unwrap44(benchmark::State& state) {
  RunWrap(state, TokenUnwrapKey44, TokenWrapKey44, kKeyWrap44Size, kWrappedKeySize);
}
void BM_Wrap96(benchmark::State& state) {
  RunWrap(state, TokenWrapKey96, nullptr, kWrappedKeySize, kKeyWrap96Size);
}
void BM_Unwrap96(benchmark::State& state) {
  RunWrap(state, TokenUnwrapKey96, TokenWrapKey96, kKeyWrap96Size, kWrappedKeySize);
}
BENCHMARK(BM_Wrap44)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unwrap44)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wrap96)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unwrap96)->ArgName("dstu")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
