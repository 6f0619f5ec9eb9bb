// The user session through a private pcscd (scripts/pcsc-harness): creating
// it (the machine's first login of the token), joining it (the published key
// unwrapped, one ping), leaving it while others stay and as the last one
// (logout), and re-establishing it after the token lost it (a new login) or
// after another connection logged in again first (its key adopted). Only the
// session step is timed; the connections are set up and closed around it
// with the timer paused. Counters per iteration: the exchanges of the timed
// step and of the connection's set-up, from the emulator's counts. CPU is
// this thread's own time: the plug-in's work and the PC/SC client's, without
// the waits for pcscd and the token. And, for the join's share of it, the
// escrow's unwrap alone, in process. Argument: the serial (100001 GOST,
// 200002 DSTU).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/common/pcsc_harness.h"
#include "tools/token-emulator/reader_link.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"
#include "transport/session/session_keys.h"
#include "transport/session/session_recovery.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr char kPassword[] = "12345678";
PcscHarness* gHarness = nullptr;

int TokenOf(uint32_t serial) { return serial == 100001 ? 1 : 2; }

uint32_t Exchanges(int token) {
  uint32_t total = 0;
  for (int command = 0; command < 256; ++command) {
    total += gHarness->CountAtToken(token, static_cast<uint8_t>(command));
  }
  return total;
}

void LoseSession(int token) {
  token_emulator::LinkClient link(gHarness->TokenSocket(token));
  std::vector<uint8_t> reply;
  link.Call(token_emulator::kLinkLoseSession, {}, reply);
}

// The token's exchanges since the last mark (asked with the timer paused).
class ExchangeMeter {
 public:
  explicit ExchangeMeter(int token) : token_(token) {}
  void Mark() { mark_ = Exchanges(token_); }
  uint32_t Since() const { return Exchanges(token_) - mark_; }

 private:
  int token_;
  uint32_t mark_ = 0;
};

struct Costs {
  uint64_t step = 0;
  uint64_t setUp = 0;
  void Report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["exchanges"] = static_cast<double>(step) / n;
    state.counters["setup_exchanges"] = static_cast<double>(setUp) / n;
  }
};

// A connection set up by serial, its set-up's exchanges added to the costs.
TokenConnection* SetUp(uint32_t serial, ExchangeMeter& meter, Costs& costs) {
  meter.Mark();
  TokenConnection* connection = nullptr;
  OpenConnectionById(serial, &connection);
  costs.setUp += meter.Since();
  return connection;
}

TokenConnection* Joined(uint32_t serial) {
  TokenConnection* connection = nullptr;
  if (OpenConnectionById(serial, &connection) != kStatusSuccess) return nullptr;
  if (OpenUserSession(connection, kPassword) != kStatusSuccess) {
    CloseConnection(connection);
    return nullptr;
  }
  return connection;
}

void Leave(TokenConnection* connection) {
  if (connection == nullptr) return;
  CloseUserSession(connection);
  CloseConnection(connection);
}

// One session step with the timer running and its exchanges counted; false
// (the benchmark skipped) when it fails.
template <typename StepCall>
bool Timed(benchmark::State& state, ExchangeMeter& meter, Costs& costs, const char* failure,
           StepCall step) {
  meter.Mark();
  state.ResumeTiming();
  const TokenStatus status = step();
  state.PauseTiming();
  costs.step += meter.Since();
  if (status == kStatusSuccess) return true;
  state.SkipWithError(failure);
  return false;
}

bool TimedOpen(benchmark::State& state, TokenConnection* connection, ExchangeMeter& meter,
               Costs& costs) {
  return Timed(state, meter, costs, "the session did not open",
               [&] { return OpenUserSession(connection, kPassword); });
}

// A set-up connection opens the session, timed, and leaves it again.
bool SetUpAndOpen(benchmark::State& state, uint32_t serial, ExchangeMeter& meter, Costs& costs) {
  TokenConnection* connection = SetUp(serial, meter, costs);
  const bool opened = connection != nullptr && TimedOpen(state, connection, meter, costs);
  Leave(connection);
  return opened;
}

// Arguments (serial, 0 or 1) for both tokens, 20 runs of each.
void BothTokensEachWay(benchmark::internal::Benchmark* benchmark) {
  for (int64_t serial : {100001, 200002}) {
    for (int64_t flag : {0, 1}) benchmark->Args({serial, flag});
  }
  benchmark->Iterations(20);
}

// Sessions opened on set-up connections, timed, and left again: the first
// of the machine, or with an owner holding the session throughout (a join).
void OpenSessions(benchmark::State& state, bool join) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  TokenConnection* owner = join ? Joined(serial) : nullptr;
  if (join && owner == nullptr) {
    state.SkipWithError("the owner's session did not open");
    return;
  }
  ExchangeMeter meter(TokenOf(serial));
  Costs costs;
  for (auto _ : state) {
    state.PauseTiming();
    const bool opened = SetUpAndOpen(state, serial, meter, costs);
    state.ResumeTiming();
    if (!opened) break;
  }
  costs.Report(state);
  Leave(owner);
}

void BM_CreateSession(benchmark::State& state) { OpenSessions(state, false); }
BENCHMARK(BM_CreateSession)
    ->Arg(100001)
    ->Arg(200002)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_JoinSession(benchmark::State& state) { OpenSessions(state, true); }
BENCHMARK(BM_JoinSession)
    ->Arg(100001)
    ->Arg(200002)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// range(1): 1 while another connection stays in the session, 0 for the last.
void BM_CloseSession(benchmark::State& state) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  TokenConnection* other = state.range(1) != 0 ? Joined(serial) : nullptr;
  ExchangeMeter meter(TokenOf(serial));
  Costs costs;
  for (auto _ : state) {
    state.PauseTiming();
    TokenConnection* connection = Joined(serial);
    if (connection == nullptr) {
      state.SkipWithError("the session did not open");
      break;
    }
    const bool closed = Timed(state, meter, costs, "the close failed",
                              [&] { return CloseUserSession(connection); });
    CloseConnection(connection);
    state.ResumeTiming();
    if (!closed) break;
  }
  Leave(other);
  costs.Report(state);
}
BENCHMARK(BM_CloseSession)
    ->ArgNames({"serial", "others"})
    ->Apply(BothTokensEachWay)
    ->Unit(benchmark::kMicrosecond);

// range(1) 0: the token lost the session, the connection logs in afresh;
// 1: another connection has logged in again first, its key is adopted.
void BM_ReestablishSession(benchmark::State& state) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  const bool adopt = state.range(1) != 0;
  TokenConnection* connection = Joined(serial);
  TokenConnection* first = adopt ? Joined(serial) : nullptr;
  if (connection == nullptr || (adopt && first == nullptr)) {
    state.SkipWithError("the sessions did not open");
    Leave(first);
    Leave(connection);
    return;
  }
  ExchangeMeter meter(TokenOf(serial));
  Costs costs;
  for (auto _ : state) {
    state.PauseTiming();
    LoseSession(TokenOf(serial));
    const bool ready = !adopt || ReestablishSession(first) == kStatusSuccess;
    const bool done = ready && Timed(state, meter, costs, "the session was not re-established",
                                     [&] { return ReestablishSession(connection); });
    state.ResumeTiming();
    if (!done) break;
  }
  costs.Report(state);
  Leave(first);
  Leave(connection);
}
BENCHMARK(BM_ReestablishSession)
    ->ArgNames({"serial", "adopt"})
    ->Apply(BothTokensEachWay)
    ->Unit(benchmark::kMillisecond);

// The join's own work beside its ping: the published key unwrapped with the
// password (one escrow hash), no exchange.
void BM_UnwrapPublishedKey(benchmark::State& state) {
  const uint32_t serial = static_cast<uint32_t>(state.range(0));
  TokenConnection* owner = Joined(serial);
  if (owner == nullptr) {
    state.SkipWithError("the session did not open");
    return;
  }
  SessionSlot slot{};
  if (EnsureSharedMemory() && LockSharedBlocks() == kStatusSuccess) {
    const SessionSlot* shared = SessionSlotAt(FindSessionSlot(serial));
    if (shared != nullptr) std::memcpy(&slot, shared, sizeof slot);
    UnlockSharedBlocks();
  }
  for (auto _ : state) {
    if (RecoverSessionKey(kPassword, owner, &slot) != kStatusSuccess) {
      state.SkipWithError("the key did not unwrap");
      break;
    }
  }
  Leave(owner);
}
BENCHMARK(BM_UnwrapPublishedKey)->Arg(100001)->Arg(200002)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".benchsess%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);
  auto harness = std::make_unique<PcscHarness>("--token 100001:gost:13 --token 200002:dstu:14");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_user_session: the harness did not start: %s\n",
                 harness->Error().c_str());
    return 1;
  }
  gHarness = harness.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gHarness = nullptr;
  ReleaseTransportObjects();
  return 0;
}
