// The plug-in's own cost of one block exchange: the reader mutex, the APDU
// built and taken apart, and the wipe, with the token answering at once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/pcsc.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "transport/link/token_exchange.h"
#include "transport/link/token_reader.h"

namespace {

constexpr char kReader[] = "ZVT V.Tok Nerit-1C bench";

uint32_t SuiteFlags(const benchmark::State& state) {
  return state.range(0) == 76 ? kDstuSuiteFlag : 0;
}

// A service that answers every APDU with the reply block of its size and
// 90 00: nothing but the seam between the plug-in and the card.
PcscResult EchoTransmit(uint32_t, const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                        uint32_t* receiveLength) {
  const uint32_t carried = sendLength - 6;
  std::memmove(receive, send + 5, carried);
  receive[carried] = 0x90;
  receive[carried + 1] = 0x00;
  *receiveLength = carried + 2;
  return kPcscSuccess;
}

void BM_TransmitBlockBareSeam(benchmark::State& state) {
  PcscApi echo = SystemPcsc();
  echo.transmit = EchoTransmit;
  BindPcsc(&echo);
  TokenConnection connection{};
  connection.flags = SuiteFlags(state);
  connection.readerMutex = OpenNamedMutex("Global\\VTNerit1COpenMutex bench");
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetInfo, kLevelNone, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TransmitBlock(&connection, &block));
    benchmark::ClobberMemory();
  }
  CloseNamedMutex(connection.readerMutex);
  BindPcsc(nullptr);
}
BENCHMARK(BM_TransmitBlockBareSeam)->Arg(64)->Arg(76);

// The same through the in-process fake service with a scripted card.
void BM_TransmitBlockFakePcsc(benchmark::State& state) {
  const size_t size = state.range(0);
  const std::vector<uint8_t> reply(size + 1, 0x5A);
  fake_pcsc::ScriptedCard card{[&](const std::vector<uint8_t>&) { return reply; }};
  fake_pcsc::FakePcsc pcsc;
  pcsc.AddReader(kReader, &card);
  TokenConnection* connection = OpenReaderContext(0);
  if (connection == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  connection->flags = SuiteFlags(state);
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetInfo, kLevelNone, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TransmitBlock(connection, &block));
    benchmark::ClobberMemory();
  }
  CloseConnection(connection);
}
BENCHMARK(BM_TransmitBlockFakePcsc)->Arg(64)->Arg(76);

}  // namespace

BENCHMARK_MAIN();
