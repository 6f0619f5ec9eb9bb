// Open and Close of the device object through a private pcscd
// (scripts/pcsc-harness): the first Open of a token on the machine (new
// shared blocks: the connection set up, the readiness query, the login, the
// shared cache filled), an Open after the last Close (logged out, the cache
// still filled), a joining Open while a second host process
// (bench_open_close_peer) holds the token's session, and Close, with that
// process still in the session and as the last one (the logout). Argument:
// the device name (100001 GOST on the first reader, 200002 DSTU on the
// second).
//
// Only the operation is timed (manual time, on the wall clock); the object
// is made and the token brought to its state around it. Counters per
// operation: the exchanges both tokens answered (from the emulator's
// counts); this process's PC/SC transmits and the time inside them
// ("transmits", "transmit_us": the round trips through pcscd, the reader
// driver and the emulator); its other PC/SC calls ("pcsc_calls",
// "pcsc_other_us": context, reader list, connect, attributes, disconnect);
// and the time outside all of them ("own_us": the plug-in's own work, its
// hashing, locks and shared blocks). For the Opens that log in, also their
// cost by the protocol alone, sampled beside every Open: one password chain
// of the token's suite plus the exchanges times one GetInfo round trip
// ("bound_us"), and how far the Open lies above it ("over_bound_pct").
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

int IndexOf(const char* name) { return std::strcmp(name, "100001") == 0 ? 0 : 1; }

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// This process's PC/SC calls, timed on their way to the system's PC/SC: the
// transmits (counted), and the others (context, reader list, connect,
// attributes, disconnect: round trips to pcscd without an exchange).
uint64_t gTransmits = 0;
Clock::duration gTransmitTime{};
uint64_t gOtherCalls = 0;
Clock::duration gOtherTime{};
PcscApi gTimedPcsc;

template <typename Function>
struct TimedCall;
template <typename... Arguments>
struct TimedCall<PcscResult (*)(Arguments...)> {
  template <PcscResult (*PcscApi::*kCall)(Arguments...), bool kTransmit>
  static PcscResult Call(Arguments... arguments) {
    const Clock::time_point start = Clock::now();
    const PcscResult result = (SystemPcsc().*kCall)(arguments...);
    (kTransmit ? gTransmitTime : gOtherTime) += Clock::now() - start;
    ++(kTransmit ? gTransmits : gOtherCalls);
    return result;
  }
};
#define VX_TIMED(call, transmit) \
  TimedCall<decltype(PcscApi::call)>::Call<&PcscApi::call, transmit>

void BindTimedPcsc() {
  gTimedPcsc.establishContext = VX_TIMED(establishContext, false);
  gTimedPcsc.listReaders = VX_TIMED(listReaders, false);
  gTimedPcsc.connect = VX_TIMED(connect, false);
  gTimedPcsc.transmit = VX_TIMED(transmit, true);
  gTimedPcsc.getAttrib = VX_TIMED(getAttrib, false);
  gTimedPcsc.disconnect = VX_TIMED(disconnect, false);
  gTimedPcsc.releaseContext = VX_TIMED(releaseContext, false);
  BindPcsc(&gTimedPcsc);
}
#undef VX_TIMED

// The exchanges both tokens have answered: an Open's walk of the readers
// may ask the other token too.
uint32_t Exchanges() {
  uint32_t total = 0;
  for (int reader = 1; reader <= 2; ++reader) {
    for (int command = 0; command < 256; ++command) {
      total += gHarness->CountAtToken(reader, static_cast<uint8_t>(command));
    }
  }
  return total;
}

// The costs of the timed operations of one benchmark.
struct Costs {
  uint64_t exchanges = 0;
  uint64_t transmits = 0;
  double totalUs = 0;
  double transmitUs = 0;
  uint64_t otherCalls = 0;
  double otherUs = 0;
  void Report(benchmark::State& state) const {
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["exchanges"] = static_cast<double>(exchanges) / n;
    state.counters["transmits"] = static_cast<double>(transmits) / n;
    state.counters["transmit_us"] = transmitUs / n;
    state.counters["pcsc_calls"] = static_cast<double>(otherCalls) / n;
    state.counters["pcsc_other_us"] = otherUs / n;
    state.counters["own_us"] = (totalUs - transmitUs - otherUs) / n;
  }
};

// One operation timed, its exchanges and PC/SC calls added to the costs;
// false (the benchmark skipped) when it does not answer VX_RESULT_OK.
bool Timed(benchmark::State& state, Costs& costs, const char* failure,
           const std::function<int()>& operation) {
  const uint32_t exchangesBefore = Exchanges();
  const uint64_t transmitsBefore = gTransmits;
  const Clock::duration transmitBefore = gTransmitTime;
  const Clock::duration otherBefore = gOtherTime;
  const uint64_t callsBefore = gOtherCalls;
  const Clock::time_point start = Clock::now();
  const int answer = operation();
  const Clock::duration took = Clock::now() - start;
  state.SetIterationTime(std::chrono::duration<double>(took).count());
  costs.totalUs += Microseconds(took);
  costs.transmits += gTransmits - transmitsBefore;
  costs.transmitUs += Microseconds(gTransmitTime - transmitBefore);
  costs.otherUs += Microseconds(gOtherTime - otherBefore);
  costs.otherCalls += gOtherCalls - callsBefore;
  costs.exchanges += Exchanges() - exchangesBefore;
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The first Open's cost by the protocol alone, sampled beside every Open so
// that both see the same load on the machine: one password chain of the
// token's suite, and one GetInfo round trip through pcscd (the median of a
// few) on a card connection of its own, held in shared mode.
class ProtocolCost {
 public:
  explicit ProtocolCost(const char* name) : gost_(IndexOf(name) == 0) {
    char names[2048];
    uint32_t length = sizeof names;
    uint32_t protocol = 0;
    if (Pcsc().establishContext(kPcscScopeUser, &context_) != kPcscSuccess) return;
    if (Pcsc().listReaders(context_, kPcscAllReaders, names, &length) != kPcscSuccess) return;
    const char* reader = gost_ ? names : names + std::strlen(names) + 1;
    connected_ = Pcsc().connect(context_, reader, kPcscShareShared, kPcscProtocolT1, &card_,
                                &protocol) == kPcscSuccess;
  }
  ~ProtocolCost() {
    if (connected_) Pcsc().disconnect(card_, kPcscLeaveCard);
    if (context_ != 0) Pcsc().releaseContext(context_);
  }
  bool connected() const { return connected_; }

  bool Sample() {
    uint8_t value[kPasswordValueSize];
    uint8_t key[kPasswordValueSize];
    const Clock::time_point start = Clock::now();
    if (gost_) {
      PasswordHashChainGost(kPassword, value, key);
    } else if (PasswordHashChainKupyna(kPassword, value, key) != kStatusSuccess) {
      return false;
    }
    chainUs_ += Microseconds(Clock::now() - start);
    const std::vector<uint8_t> apdu = CommandApdu(gost_ ? 64 : 76, kGetInfo);
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
      uint8_t response[256];
      uint32_t received = sizeof response;
      const Clock::time_point sent = Clock::now();
      if (Pcsc().transmit(card_, apdu.data(), static_cast<uint32_t>(apdu.size()), response,
                          &received) != kPcscSuccess) {
        return false;
      }
      times.push_back(Microseconds(Clock::now() - sent));
    }
    roundTripUs_ += Median(times);
    ++samples_;
    return true;
  }

  // The bound for an Open of that many exchanges, and its parts.
  void Report(benchmark::State& state, double exchanges, double openUs) const {
    const double n = static_cast<double>(std::max(samples_, 1));
    const double bound = chainUs_ / n + exchanges * roundTripUs_ / n;
    state.counters["chain_us"] = chainUs_ / n;
    state.counters["roundtrip_us"] = roundTripUs_ / n;
    state.counters["bound_us"] = bound;
    state.counters["over_bound_pct"] = 100.0 * (openUs - bound) / bound;
  }

 private:
  bool gost_;
  uint32_t context_ = 0;
  uint32_t card_ = 0;
  bool connected_ = false;
  double chainUs_ = 0;
  double roundTripUs_ = 0;
  int samples_ = 0;
};

// How the token stands before each Open.
enum class Start {
  kFreshMachine,    // no process has used it: new shared blocks, nothing cached
  kAfterLastClose,  // the last Close logged it out; the shared cache is filled
  kJoin,            // a second process holds its session throughout
};

// New shared blocks for this process, as on a machine where the token was
// never used (the earlier blocks' files stay until the harness is gone).
void UseFreshSharedBlocks() {
  static int generation = 0;
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%s.%d", gSuffix.c_str(), ++generation);
  ReleaseTransportObjects();
  SetSharedObjectNameSuffixForTesting(suffix);
}

void UseBenchmarkSharedBlocks() {
  ReleaseTransportObjects();
  SetSharedObjectNameSuffixForTesting(gSuffix.c_str());
}

void OpenDevice(benchmark::State& state, const char* name, Start start) {
  const bool join = start == Start::kJoin;
  std::unique_ptr<Holder> holder;
  if (join) {
    holder = std::make_unique<Holder>(name);
    if (!holder->held()) {
      state.SkipWithError("the second process did not open the token");
      return;
    }
  }
  std::unique_ptr<ProtocolCost> protocol;
  if (!join) {
    protocol = std::make_unique<ProtocolCost>(name);
    if (!protocol->connected()) {
      state.SkipWithError("no card connection for the round trip");
      return;
    }
  }
  // The first Open on these blocks fills the shared cache; the benchmark's
  // Opens come after a last Close.
  if (start == Start::kAfterLastClose && !Opened(name)) {
    state.SkipWithError("the token did not open");
    return;
  }
  Costs costs;
  for (auto _ : state) {
    if (protocol && !protocol->Sample()) {
      state.SkipWithError("the protocol's cost could not be sampled");
      break;
    }
    if (start == Start::kFreshMachine) UseFreshSharedBlocks();
    Device device(CreateVTokNerit1C());
    if (!device || !Timed(state, costs, "the token did not open",
                          [&] { return device->Open(name, kPassword, 0); })) {
      break;
    }
    device->Close(nullptr, 0);
  }
  costs.Report(state);
  if (start == Start::kFreshMachine) UseBenchmarkSharedBlocks();
  if (protocol) {
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    protocol->Report(state, static_cast<double>(costs.exchanges) / n, costs.totalUs / n);
  }
}

void BM_FirstOpen(benchmark::State& state, const char* name) {
  OpenDevice(state, name, Start::kFreshMachine);
}
BENCHMARK_CAPTURE(BM_FirstOpen, gost, "100001")
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstOpen, dstu, "200002")
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenAfterLastClose(benchmark::State& state, const char* name) {
  OpenDevice(state, name, Start::kAfterLastClose);
}
BENCHMARK_CAPTURE(BM_OpenAfterLastClose, gost, "100001")
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAfterLastClose, dstu, "200002")
    ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JoiningOpen(benchmark::State& state, const char* name) {
  OpenDevice(state, name, Start::kJoin);
}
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
    if (!Timed(state, costs, "the close failed",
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
  BindTimedPcsc();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BindPcsc(nullptr);
  gHarness = nullptr;
  harness.reset();
  PluginDllMain(nullptr, kProcessDetach, nullptr);
  ReleaseTransportObjects();
  return 0;
}
