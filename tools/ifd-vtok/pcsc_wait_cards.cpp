// pcsc-wait-cards COUNT TIMEOUT_MS [PID]: waits until the PC/SC service (the
// one PCSCLITE_CSOCK_NAME names) lists at least COUNT readers and every one
// of them holds a card; then prints the reader names, one a line. Exits 1
// when that has not happened within the timeout, or as soon as process PID
// (the service) has ended.
#include <signal.h>
#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ListReaders(SCARDCONTEXT context) {
  DWORD length = 0;
  if (SCardListReaders(context, nullptr, nullptr, &length) != SCARD_S_SUCCESS || length == 0) return {};
  std::string names(length, '\0');
  if (SCardListReaders(context, nullptr, names.data(), &length) != SCARD_S_SUCCESS) return {};
  std::vector<std::string> readers;
  for (size_t at = 0; at < names.size() && names[at] != '\0';) {
    readers.emplace_back(names.c_str() + at);
    at += readers.back().size() + 1;
  }
  return readers;
}

bool AllHoldCards(SCARDCONTEXT context, const std::vector<std::string>& readers) {
  std::vector<SCARD_READERSTATE> states(readers.size());
  for (size_t i = 0; i < readers.size(); ++i) {
    states[i].szReader = readers[i].c_str();
    states[i].dwCurrentState = SCARD_STATE_UNAWARE;
  }
  if (SCardGetStatusChange(context, 0, states.data(), static_cast<DWORD>(states.size())) != SCARD_S_SUCCESS) {
    return false;
  }
  for (const SCARD_READERSTATE& s : states) {
    if (!(s.dwEventState & SCARD_STATE_PRESENT)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pcsc-wait-cards COUNT TIMEOUT_MS [PID]\n");
    return 2;
  }
  const size_t count = std::strtoul(argv[1], nullptr, 10);
  const long service = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::strtoul(argv[2], nullptr, 10));
  for (;;) {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
      std::vector<std::string> readers = ListReaders(context);
      bool done = readers.size() >= count && AllHoldCards(context, readers);
      SCardReleaseContext(context);
      if (done) {
        for (const std::string& name : readers) std::printf("%s\n", name.c_str());
        return 0;
      }
    }
    if (service > 0 && kill(static_cast<pid_t>(service), 0) != 0) {
      std::fprintf(stderr, "pcsc-wait-cards: the service has ended\n");
      return 1;
    }
    if (Clock::now() >= deadline) {
      std::fprintf(stderr, "pcsc-wait-cards: readers or cards missing after %s ms\n", argv[2]);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
