// One GetInfo exchange through a private pcscd and the reader driver to an
// emulated token, in both block sizes; and, for comparison, the emulator's
// own share of it, in process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/pcsc.h"
#include "tests/common/pcsc_harness.h"
#include "tests/token_emulator/command_apdu.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/link_server.h"
#include "tools/token-emulator/reader_link.h"

namespace {

// Reader 0 holds the GOST token, reader 1 the DSTU token.
void BM_GetInfoThroughPcscd(benchmark::State& state) {
  const size_t blockSize = static_cast<size_t>(state.range(0));
  uint32_t context = 0, card = 0, protocol = 0;
  char names[2048];
  uint32_t length = sizeof names;
  if (Pcsc().establishContext(kPcscScopeUser, &context) != kPcscSuccess ||
      Pcsc().listReaders(context, kPcscAllReaders, names, &length) != kPcscSuccess) {
    state.SkipWithError("no PC/SC service");
    return;
  }
  const char* reader = blockSize == 64 ? names : names + std::strlen(names) + 1;
  if (Pcsc().connect(context, reader, kPcscShareShared, kPcscProtocolT1, &card, &protocol) != kPcscSuccess) {
    state.SkipWithError("cannot connect");
    Pcsc().releaseContext(context);
    return;
  }
  const std::vector<uint8_t> apdu = CommandApdu(blockSize, 0x0D);
  uint8_t response[256];
  for (auto _ : state) {
    uint32_t received = sizeof response;
    if (Pcsc().transmit(card, apdu.data(), static_cast<uint32_t>(apdu.size()), response, &received) !=
        kPcscSuccess) {
      state.SkipWithError("transmit failed");
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  Pcsc().disconnect(card, kPcscLeaveCard);
  Pcsc().releaseContext(context);
}
BENCHMARK(BM_GetInfoThroughPcscd)->Arg(64)->Arg(76)->UseRealTime();

void BM_GetInfoInProcess(benchmark::State& state) {
  const size_t blockSize = static_cast<size_t>(state.range(0));
  token_emulator::TokenConfig config;
  if (blockSize == 76) {
    config.suite = token_emulator::Suite::kDstu;
    config.version = 14;
  }
  token_emulator::EmulatedToken token(config);
  token.PowerOn();
  const std::vector<uint8_t> request = [&] {
    std::vector<uint8_t> r = CommandApdu(blockSize, 0x0D);
    r.insert(r.begin(), token_emulator::kLinkTransmit);
    return r;
  }();
  for (auto _ : state) {
    benchmark::DoNotOptimize(token_emulator::AnswerLinkRequest(token, request));
    token.ClearLog();
  }
}
BENCHMARK(BM_GetInfoInProcess)->Arg(64)->Arg(76);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto harness = std::make_unique<PcscHarness>("--token 100001:gost:13 --token 200002:dstu:14");
  if (!harness->Started()) {
    std::fprintf(stderr, "bench_pcsc_roundtrip: the harness did not start: %s\n", harness->Error().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
