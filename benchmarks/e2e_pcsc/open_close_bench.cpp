// Open and Close of the device object through a private pcscd
// (scripts/pcsc-harness): the first Open of a token on the machine (the
// connection set up, the readiness query, the login), a joining Open while a
// second host process (bench_open_close_peer) holds the token's session,
// and Close, with that process still in the session and as the last one
// (the logout). Argument: the device name (100001 GOST, 200002 DSTU).
//
// Only the operation is timed (manual time, on the wall clock); the object
// is made and the token brought to its state around it. Counters per
// operation: the exchanges the token answered (from the emulator's counts),
// the time inside this process's PC/SC transmits ("transmit_us": the round
// trips through pcscd, the reader driver and the emulator) and outside them
// ("own_us"). For the first Open also its cost by the protocol alone,
// measured before the benchmarks run: one password chain of the token's
// suite plus the exchanges times one GetInfo round trip ("bound_us"), and
// how far the Open lies above it ("over_bound_pct").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pcsc.h"
#include "plugin/device/vtoknerit1c.h"
#include "plugin/entry/plugin_entry.h"
#include "tests/common/pcsc_harness.h"
#include "tests/token_emulator/command_apdu.h"
#include "tests/transport/shared/peer_process.h"
#include "transport/channel/suite_hashes.h"
#include "transport/shared/shared_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kPassword[] = "12345678";
constexpr uint8_t kGetInfo = 0x0D;

PcscHarness* gHarness = nullptr;
std::string gSuffix;

// The protocol's own costs per token (index 0 GOST, 1 DSTU), in
// microseconds: one password chain and one GetInfo round trip.
double gChainUs[2] = {};
double gRoundTripUs[2] = {};

int IndexOf(const char* name) { return std::strcmp(name, "100001") == 0 ? 0 : 1; }
int ReaderOf(const char* name) { return IndexOf(name) + 1; }

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// This process's transmits, counted and timed on their way to the PC/SC.
uint64_t gTransmits = 0;
Clock::duration gTransmitTime{};
PcscApi gTimedPcsc;

PcscResult TimedTransmit(uint32_t card, const uint8_t* send, uint32_t sendLength,
                         uint8_t* receive, uint32_t* receiveLength) {
  const Clock::time_point start = Clock::now();
  const PcscResult result = SystemPcsc().transmit(card, send, sendLength, receive, receiveLength);
  gTransmitTime += Clock::now() - start;
  ++gTransmits;
  return result;
}

uint32_t ExchangesAt(int reader) {
  uint32_t total = 0;
  for (int command = 0; command < 256; ++command) {
    total += gHarness->CountAtToken(reader, static_cast<uint8_t>(command));
  }
  return total;
}

// The costs of the timed operations of one benchmark.
struct Costs {
  uint64_t exchanges = 0;
  double totalUs = 0;
  double transmitUs = 0;
  void Report(benchmark::State& state) const {
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["exchanges"] = static_cast<double>(exchanges) / n;
    state.counters["transmit_us"] = transmitUs / n;
    state.counters["own_us"] = (totalUs - transmitUs) / n;
  }
};

// One operation timed, its exchanges and transmit time added to the costs;
// false (the benchmark skipped) when it does not answer VX_RESULT_OK.
bool Timed(benchmark::State& state, int reader, Costs& costs, const char* failure,
           const std::function<int()>& operation) {
  const uint32_t exchangesBefore = ExchangesAt(reader);
  const Clock::duration transmitBefore = gTransmitTime;
  const Clock::time_point start = Clock::now();
  const int answer = operation();
  const Clock::duration took = Clock::now() - start;
  state.SetIterationTime(std::chrono::duration<double>(took).count());
  costs.totalUs += Microseconds(took);
  costs.transmitUs += Microseconds(gTransmitTime - transmitBefore);
  costs.exchanges += ExchangesAt(reader) - exchangesBefore;
  if (answer == VX_RESULT_OK) return true;
  state.SkipWithError(failure);
  return false;
}

struct Released {
  void operator()(IVXVTNerit1C* device) const { device->Release(); }
};
using Device = std::unique_ptr<IVXVTNerit1C, Released>;

Device Opened(const char* name) {
  Device device(CreateVTokNerit1C());
  if (device && device->Open(name, kPassword, 0) != VX_RESULT_OK) device.reset();
  return device;
}

// The second host process, holding the token's session while it lives.
class Holder {
 public:
  explicit Holder(const char* name) : peer_(VX_OPEN_CLOSE_PEER, gSuffix) {
    held_ = peer_.running() && peer_.Ask(std::string("open ") + name + " " + kPassword) == "0";
  }
  ~Holder() {
    if (held_) peer_.Ask("close");
  }
  bool held() const { return held_; }

 private:
  PeerProcess peer_;
  bool held_ = false;
};

// range(0) 1: a second process holds the session throughout (a join);
// 0: none does, every Open is the first of the machine (the Close before
// it was the last and logged the token out).
void OpenDevice(benchmark::State& state, const char* name, bool join) {
  std::unique_ptr<Holder> holder;
  if (join) {
    holder = std::make_unique<Holder>(name);
    if (!holder->held()) {
      state.SkipWithError("the second process did not open the token");
      return;
    }
  }
  Costs costs;
  for (auto _ : state) {
    Device device(CreateVTokNerit1C());
    if (!device || !Timed(state, ReaderOf(name), costs, "the token did not open",
                          [&] { return device->Open(name, kPassword, 0); })) {
      break;
    }
    device->Close(nullptr, 0);
  }
  costs.Report(state);
  if (join) return;
  const int index = IndexOf(name);
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double bound = gChainUs[index] + static_cast<double>(costs.exchanges) / n * gRoundTripUs[index];
  state.counters["chain_us"] = gChainUs[index];
  state.counters["roundtrip_us"] = gRoundTripUs[index];
  state.counters["bound_us"] = bound;
  state.counters["over_bound_pct"] = 100.0 * (costs.totalUs / n - bound) / bound;
}

void BM_FirstOpen(benchmark::State& state, const char* name) { OpenDevice(state, name, false); }
BENCHMARK_CAPTURE(BM_FirstOpen, gost, "100001")
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstOpen, dstu, "200002")
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JoiningOpen(benchmark::State& state, const char* name) { OpenDevice(state, name, true); }
BENCHMARK_CAPTURE(BM_JoiningOpen, gost, "100001")
    ->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JoiningOpen, dstu, "200002")
    ->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// range(0) 1: the second process stays in the session; 0: the Close is the
// last one and logs the token out.
void BM_Close(benchmark::State& state, const char* name) {
  std::unique_ptr<Holder> holder;
  if (state.range(0) != 0) {
    holder = std::make_unique<Holder>(name);
    if (!holder->held()) {
      state.SkipWithError("the second process did not open the token");
      return;
    }
  }
  Costs costs;
  for (auto _ : state) {
    Device device = Opened(name);
    if (!device) {
      state.SkipWithError("the token did not open");
      break;
    }
    if (!Timed(state, ReaderOf(name), costs, "the close failed",
               [&] { return device->Close(nullptr, 0); })) {
      break;
    }
  }
  costs.Report(state);
}
BENCHMARK_CAPTURE(BM_Close, gost, "100001")
    ->ArgName("others")->Arg(0)->Arg(1)
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Close, dstu, "200002")
    ->ArgName("others")->Arg(0)->Arg(1)
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One password chain of each suite, the median of a few.
void MeasureChains() {
  uint8_t value[kPasswordValueSize];
  uint8_t key[kPasswordValueSize];
  std::vector<double> gost, dstu;
  for (int i = 0; i < 7; ++i) {
    Clock::time_point start = Clock::now();
    PasswordHashChainGost(kPassword, value, key);
    gost.push_back(Microseconds(Clock::now() - start));
    start = Clock::now();
    PasswordHashChainKupyna(kPassword, value, key);
    dstu.push_back(Microseconds(Clock::now() - start));
  }
  gChainUs[0] = Median(gost);
  gChainUs[1] = Median(dstu);
}

// One GetInfo through pcscd, the median of 200, on reader 0 (the GOST
// token, 64-byte blocks) and reader 1 (the DSTU token, 76-byte blocks).
bool MeasureRoundTrips() {
  uint32_t context = 0;
  char names[2048];
  uint32_t length = sizeof names;
  if (Pcsc().establishContext(kPcscScopeUser, &context) != kPcscSuccess) return false;
  bool measured = Pcsc().listReaders(context, kPcscAllReaders, names, &length) == kPcscSuccess;
  const char* reader = names;
  for (int index = 0; measured && index < 2; ++index, reader += std::strlen(reader) + 1) {
    uint32_t card = 0, protocol = 0;
    if (Pcsc().connect(context, reader, kPcscShareShared, kPcscProtocolT1, &card, &protocol) !=
        kPcscSuccess) {
      measured = false;
      break;
    }
    const std::vector<uint8_t> apdu = CommandApdu(index == 0 ? 64 : 76, kGetInfo);
    std::vector<double> times;
    for (int i = 0; i < 200 && measured; ++i) {
      uint8_t response[256];
      uint32_t received = sizeof response;
      const Clock::time_point start = Clock::now();
      measured = Pcsc().transmit(card, apdu.data(), static_cast<uint32_t>(apdu.size()), response,
                                 &received) == kPcscSuccess;
      times.push_back(Microseconds(Clock::now() - start));
    }
    gRoundTripUs[index] = Median(times);
    Pcsc().disconnect(card, kPcscLeaveCard);
  }
  Pcsc().releaseContext(context);
  return measured;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".benchopen%d", static_cast<int>(getpid()));
  gSuffix = suffix;
  SetSharedObjectNameSuffixForTesting(suffix);
  PluginDllMain(nullptr, kProcessAttach, nullptr);
  auto harness = std::make_unique<PcscHarness>(
      "--token 100001:gost:13 --token 200002:dstu:14 --clock now --clock-runs");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_open_close: the harness did not start: %s\n",
                 harness->Error().c_str());
    return 1;
  }
  gHarness = harness.get();
  MeasureChains();
  if (!MeasureRoundTrips()) {
    std::fprintf(stderr, "bench_open_close: the round trip could not be measured\n");
    return 1;
  }
  gTimedPcsc = SystemPcsc();
  gTimedPcsc.transmit = TimedTransmit;
  BindPcsc(&gTimedPcsc);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BindPcsc(nullptr);
  gHarness = nullptr;
  harness.reset();
  PluginDllMain(nullptr, kProcessDetach, nullptr);
  ReleaseTransportObjects();
  return 0;
}
