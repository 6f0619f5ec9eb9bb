// The hardware-crypto and random-number objects through a private pcscd
// (scripts/pcsc-harness) on a logged-in token of each suite: SignHash,
// GenerateRandom of 32 and of 1,024 bytes, and the 44- and 96-byte wraps
// and unwraps. Argument: 0 the GOST token, 1 the DSTU token.
//
// Every PC/SC transmit is timed on its way through, so each benchmark also
// reports, per operation: the exchanges ("exchanges"), the time spent inside
// the transmits ("transmit_us": the round trips through pcscd, the reader
// driver and the emulator), the time outside them ("own_us": the plug-in's
// own work, its block protection and its locks) and that share of the round
// trips ("own_share_pct").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "containers/parameters/csp_parameters.h"
#include "platform/pcsc.h"
#include "plugin/hardware/connection_cell.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/retained_object.h"
#include "tests/common/pcsc_harness.h"
#include "transport/connection/open_connection.h"
#include "transport/link/token_reader.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

// The transmits, counted and timed on their way to the system's PC/SC.
uint64_t gTransmits = 0;
Clock::duration gTransmitTime{};

PcscResult TimedTransmit(uint32_t card, const uint8_t* send, uint32_t sendLength,
                         uint8_t* receive, uint32_t* receiveLength) {
  const Clock::time_point start = Clock::now();
  const PcscResult result = SystemPcsc().transmit(card, send, sendLength, receive, receiveLength);
  gTransmitTime += Clock::now() - start;
  ++gTransmits;
  return result;
}

PcscApi gTimedPcsc;

struct Token {
  TokenConnection* connection = nullptr;
  std::shared_ptr<ConnectionCell> cell;
  CSPHardwareImplementationVTokNerit1C* hardware = nullptr;  // retained
  HRNGImplementationVTokNerit1C* random = nullptr;            // retained
  uint8_t agreementKey[76] = {};
  bool ready = false;
};

Token gTokens[2];
constexpr uint32_t kSerials[2] = {100001, 200002};
const uint8_t kKeyingData[8] = {1, 2, 3, 4, 5, 6, 7, 8};

bool SetUpToken(Token& token, uint32_t serial) {
  token.connection = OpenConnection(serial);
  if (token.connection == nullptr) return false;
  if (OpenUserSession(token.connection, "12345678") != kStatusSuccess) return false;
  token.cell = ConnectionCell::Make(token.connection);
  token.hardware = new CSPHardwareImplementationVTokNerit1C(token.cell);
  token.random = new HRNGImplementationVTokNerit1C(token.cell);
  CSPParameters parameters;
  CurveParameters curve;
  CurveBasePoint point;
  for (uint32_t i = 0; parameters.GetStandardCurve(1, i, &curve, &point) == 1; ++i) {
    if (curve.m != 257) continue;
    uint8_t signingKey[76];
    token.ready = token.hardware->CreateSigningKeyPair(&curve, &point, signingKey) == 1 &&
                  token.hardware->CreateAgreementKeyPair(&curve, &point, token.agreementKey) == 1;
    return token.ready;
  }
  return false;
}

void TearDownToken(Token& token) {
  if (token.connection == nullptr) return;
  if (token.cell) token.cell->MarkDead();
  CloseUserSession(token.connection);
  CloseConnection(token.connection);
  token.connection = nullptr;
}

// Runs the operation once per iteration and reports its exchanges and the
// split of its time.
void Measure(benchmark::State& state, const std::function<int(Token&)>& operation) {
  Token& token = gTokens[state.range(0)];
  if (!token.ready) {
    state.SkipWithError("the token is not set up");
    return;
  }
  const uint64_t transmitsBefore = gTransmits;
  const Clock::duration transmitBefore = gTransmitTime;
  Clock::duration total{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const int answer = operation(token);
    total += Clock::now() - start;
    if (answer != 1) {
      state.SkipWithError("the operation failed");
      break;
    }
  }
  const double transmitUs =
      std::chrono::duration<double, std::micro>(gTransmitTime - transmitBefore).count();
  const double totalUs = std::chrono::duration<double, std::micro>(total).count();
  const double ownUs = totalUs - transmitUs;
  using benchmark::Counter;
  state.counters["exchanges"] =
      Counter(static_cast<double>(gTransmits - transmitsBefore), Counter::kAvgIterations);
  state.counters["transmit_us"] = Counter(transmitUs, Counter::kAvgIterations);
  state.counters["own_us"] = Counter(ownUs, Counter::kAvgIterations);
  state.counters["own_share_pct"] = transmitUs > 0 ? 100.0 * ownUs / transmitUs : 0.0;
}

void BM_SignHash(benchmark::State& state) {
  uint8_t hash[32] = {1, 2, 3, 4};
  uint8_t signature[144];
  Measure(state, [&](Token& token) { return token.hardware->SignHash(nullptr, 0, hash, signature); });
}
BENCHMARK(BM_SignHash)->Arg(0)->Arg(1)->UseRealTime();

void BM_GenerateRandom32(benchmark::State& state) {
  uint8_t bytes[32];
  Measure(state, [&](Token& token) { return token.random->GenerateRandom(bytes, sizeof bytes); });
}
BENCHMARK(BM_GenerateRandom32)->Arg(0)->Arg(1)->UseRealTime();

void BM_GenerateRandom1024(benchmark::State& state) {
  uint8_t bytes[1024];
  Measure(state, [&](Token& token) { return token.random->GenerateRandom(bytes, sizeof bytes); });
}
BENCHMARK(BM_GenerateRandom1024)->Arg(0)->Arg(1)->UseRealTime();

void BM_Wrap44(benchmark::State& state) {
  uint8_t key[32] = {9};
  uint8_t wrapped[44];
  Measure(state, [&](Token& token) {
    return token.hardware->ExportWrappedKey(0, 0, token.agreementKey, 0, kKeyingData, 8, 0, 0,
                                            key, wrapped);
  });
}
BENCHMARK(BM_Wrap44)->Arg(0)->Arg(1)->UseRealTime();

void BM_Unwrap44(benchmark::State& state) {
  Token& token = gTokens[state.range(0)];
  uint8_t key[32] = {9};
  uint8_t wrapped[44] = {};
  if (token.ready) {
    token.hardware->ExportWrappedKey(0, 0, token.agreementKey, 0, kKeyingData, 8, 0, 0, key,
                                     wrapped);
  }
  Measure(state, [&](Token& t) {
    return t.hardware->ImportWrappedKey(0, 0, t.agreementKey, 0, kKeyingData, 8, 0, 0, wrapped,
                                        key);
  });
}
BENCHMARK(BM_Unwrap44)->Arg(0)->Arg(1)->UseRealTime();

void BM_Wrap96(benchmark::State& state) {
  uint8_t key[32] = {9};
  uint8_t wrapped[96];
  Measure(state, [&](Token& token) {
    return token.hardware->ExportWrappedKeyWide(0, 0, token.agreementKey, 0, kKeyingData, 8, 0,
                                                key, 0, wrapped, 0);
  });
}
BENCHMARK(BM_Wrap96)->Arg(0)->Arg(1)->UseRealTime();

void BM_Unwrap96(benchmark::State& state) {
  Token& token = gTokens[state.range(0)];
  uint8_t key[32] = {9};
  uint8_t wrapped[96] = {};
  if (token.ready) {
    token.hardware->ExportWrappedKeyWide(0, 0, token.agreementKey, 0, kKeyingData, 8, 0, key, 0,
                                         wrapped, 0);
  }
  Measure(state, [&](Token& t) {
    return t.hardware->ImportWrappedKeyWide(0, 0, t.agreementKey, 0, kKeyingData, 8, 0, wrapped,
                                            0, key, 0);
  });
}
BENCHMARK(BM_Unwrap96)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".benchhw%d", static_cast<int>(getpid()));
  SetSharedObjectNameSuffixForTesting(suffix);
  auto harness = std::make_unique<PcscHarness>(
      "--token 100001:gost:13 --token 200002:dstu:14 --clock now --clock-runs");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_hardware_objects: the harness did not start: %s\n",
                 harness->Error().c_str());
    return 1;
  }
  gTimedPcsc = SystemPcsc();
  gTimedPcsc.transmit = TimedTransmit;
  BindPcsc(&gTimedPcsc);
  for (int i = 0; i < 2; ++i) {
    if (!SetUpToken(gTokens[i], kSerials[i])) {
      std::fprintf(stderr, "bench_hardware_objects: token %u could not be set up\n", kSerials[i]);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (Token& token : gTokens) TearDownToken(token);
  FreeRetainedObjects();
  BindPcsc(nullptr);
  ReleaseTransportObjects();
  return 0;
}
