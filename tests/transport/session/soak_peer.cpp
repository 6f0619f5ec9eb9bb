// A host process of the session soak, on the machine's PC/SC (the test's
// private pcscd, through the environment it inherits), sharing the test's
// shared blocks. It holds one connection to each token named at "open" and
// runs mixed commands on them while it has the tokens fail now and then:
// every tenth command is run on a token told to answer it busy or to drop
// its reply, and is then recovered as a host would. One command per line on
// stdin, one line on stdout:
//   open PASSWORD SERIAL...  OpenConnectionById and OpenUserSession: STATUS
//   store                    the test value stored on every token: STATUS
//   soak SEED SOCKET...      the emulator's link of each token, in the order
//                            of the serials; the counts start afresh: 0
//   run COUNT                COUNT more mixed commands: the tally so far
//   close                    CloseUserSession, CloseConnection: STATUS
// argv[1] is the object-name suffix of the test.
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/transport/session/soak_tally.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/reader_link.h"
#include "transport/cache/memory_cache.h"
#include "transport/commands/token_random.h"
#include "transport/commands/token_sign.h"
#include "transport/commands/token_values.h"
#include "transport/connection/open_connection.h"
#include "transport/link/busy_pause.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/memory_layout.h"
#include "transport/session/session_recovery.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

using session_test::SoakTally;
namespace te = token_emulator;

// A peer that outlives a stuck test ends by itself.
constexpr unsigned kLifetimeSeconds = 120;
// Every wait for a mutex ends well within the test's wait for a reply.
constexpr uint32_t kMutexWaitMs = 5000;
constexpr uint32_t kInjectEvery = 10;
// One fault in so many is a dropped reply, the others busy replies. Each
// drop costs a reconnect and a login that the token refuses (the session
// is still there) but for which the password chain is run.
constexpr uint32_t kFaultsPerDrop = 4;
// Tries of a command (its first run included), and of each recovery.
constexpr uint32_t kCommandTries = 4;

// Command codes on the wire, for the faults that strike one command only.
constexpr uint8_t kWireGetRandom = 0x0A;
constexpr uint8_t kWireGenerateValue = 0x21;
constexpr uint8_t kWireSign = 0x2C;
constexpr uint8_t kWireReadStoredValue = 0x36;

enum class Step : uint8_t { kRandom, kSign, kReadValue, kGenerateValue, kReadPage, kCount };

// The wire code of each step that always reaches the token.
constexpr uint8_t WireCode(Step step) {
  switch (step) {
    case Step::kRandom: return kWireGetRandom;
    case Step::kSign: return kWireSign;
    case Step::kReadValue: return kWireReadStoredValue;
    case Step::kGenerateValue: return kWireGenerateValue;
    default: return 0;
  }
}

std::array<uint8_t, kTokenValueSize> TestValue() {
  std::array<uint8_t, kTokenValueSize> value;
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(0xA5 ^ (i * 11));
  return value;
}

struct Token {
  TokenConnection* connection = nullptr;
  std::unique_ptr<te::LinkClient> link;
  // The first read of each page: no page changes during the soak.
  std::map<uint32_t, std::array<uint8_t, kPageSize>> pages;
};

std::vector<Token> gTokens;
std::mt19937 gRandom;
SoakTally gTally;
uint32_t gInjections = 0;
std::atomic<uint32_t> gPauses{0};

void CountedPause(uint32_t) {
  ++gPauses;
  SleepMilliseconds(1);
}

// --- the steps --------------------------------------------------------------

TokenStatus Random(Token& token) {
  uint8_t bytes[16];
  return ReadRandom(token.connection, bytes, sizeof bytes);
}

TokenStatus Sign(Token& token) {
  uint8_t hash[kSignHashSize];
  for (uint8_t& byte : hash) byte = static_cast<uint8_t>(gRandom());
  uint8_t signature[kTokenSignatureSize];
  return SignOnToken(token.connection, hash, signature, 0);
}

// Value commands leave the reader mutex to their caller.
template <typename Command>
TokenStatus UnderReaderMutex(Token& token, Command command) {
  if (LockDevice(token.connection) != kStatusSuccess) return kStatusBusy;
  const TokenStatus status = command(token.connection);
  UnlockDevice(token.connection);
  return status;
}

TokenStatus ReadValue(Token& token) {
  std::array<uint8_t, kTokenValueSize> value{};
  const TokenStatus status = UnderReaderMutex(token, [&](TokenConnection* c) {
    return ReadTokenValue(c, value.data(), kStoredKeyReadNumber);
  });
  if (status == kStatusSuccess && value != TestValue()) ++gTally.mismatches;
  return status;
}

TokenStatus GenerateValue(Token& token) {
  uint8_t value[kTokenValueSize];
  return UnderReaderMutex(token,
                          [&](TokenConnection* c) { return GenerateTokenValue(c, value); });
}

TokenStatus ReadPage(Token& token, uint32_t page) {
  std::array<uint8_t, kPageSize> bytes{};
  const TokenStatus status = ReadCachedPage(token.connection, page, bytes.data());
  if (status != kStatusSuccess) return status;
  const auto first = token.pages.emplace(page, bytes).first;
  if (first->second != bytes) ++gTally.mismatches;
  return status;
}

TokenStatus RunStep(Token& token, Step step, uint32_t page) {
  switch (step) {
    case Step::kRandom: return Random(token);
    case Step::kSign: return Sign(token);
    case Step::kReadValue: return ReadValue(token);
    case Step::kGenerateValue: return GenerateValue(token);
    default: return ReadPage(token, page);
  }
}

// --- failures and recovery --------------------------------------------------

void Note(TokenStatus status) {
  if (status == kStatusBusy) {
    ++gTally.busyFailures;
  } else if (status == kStatusSendFailed) {
    ++gTally.sendFailures;
  } else {
    ++gTally.otherFailures;
    gTally.lastOther = status;
  }
}

// RecoverAfterError until it answers kStatusSuccess, every failure noted.
bool Recover(Token& token, TokenStatus failed) {
  for (uint32_t attempt = 0; attempt < kCommandTries; ++attempt) {
    const TokenStatus status = RecoverAfterError(token.connection, failed);
    if (status == kStatusSuccess) {
      ++gTally.recoveries;
      return true;
    }
    Note(status);
    // A recovery that found the token busy is tried again as it was.
    if (status != kStatusBusy && status != kStatusSendFailed) return false;
  }
  return false;
}

// A busy token is asked again; any other failure goes through recovery
// first. `status` is the first run's.
void Complete(Token& token, Step step, uint32_t page, TokenStatus status) {
  for (uint32_t attempt = 1; status != kStatusSuccess; ++attempt) {
    Note(status);
    if (attempt == kCommandTries || (status != kStatusBusy && !Recover(token, status))) {
      ++gTally.unrecovered;
      break;
    }
    status = RunStep(token, step, page);
  }
  ++gTally.commands;
}

// --- fault injection ---------------------------------------------------------

// The token's next reply to the step's command busy or dropped.
bool Inject(Token& token, Step step) {
  const bool busy = (gInjections++ % kFaultsPerDrop) != 0;
  const te::FaultKind kind = busy ? te::FaultKind::kBusyStatus : te::FaultKind::kDropReply;
  // kind, any command, command, skip, count, value
  const std::vector<uint8_t> body = {static_cast<uint8_t>(kind), 0, WireCode(step), 0, 1, 0};
  std::vector<uint8_t> reply;
  if (!token.link->Call(te::kLinkFault, body, reply) || reply.size() != 1 || reply[0] != 1) {
    return false;
  }
  ++(busy ? gTally.busyInjected : gTally.dropsInjected);
  return true;
}

// The step's first run with a fault injected just before it, both under the
// token's reader mutex: no other process's exchange comes between, so the
// fault strikes this run, and no two faults meet on one exchange. Its
// recovery runs with the mutex released, among the others. The fault is
// kept off the exchanges of recovery (GetInfo, Login), where a busy GetInfo
// in the walk for the token's reader passes the reader over: the fault would
// vanish, or come back as a failed reconnect instead of a busy reply.
bool RunWithFault(Token& token, Step step, uint32_t page, TokenStatus* status) {
  *status = LockDevice(token.connection);
  if (*status != kStatusSuccess) return true;
  const bool injected = Inject(token, step);
  if (injected) *status = RunStep(token, step, page);
  UnlockDevice(token.connection);
  return injected;
}

bool RunMixed(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Token& token = gTokens[gRandom() % gTokens.size()];
    const uint32_t page = gRandom() % MemoryPageCount(token.connection->version);
    Step step = static_cast<Step>(gRandom() % static_cast<uint32_t>(Step::kCount));
    TokenStatus status;
    if (gTally.commands % kInjectEvery == kInjectEvery - 1) {
      // Only a step that always reaches the token takes a fault.
      if (step == Step::kReadPage) step = Step::kRandom;
      if (!RunWithFault(token, step, page, &status)) return false;
    } else {
      status = RunStep(token, step, page);
    }
    Complete(token, step, page, status);
  }
  return true;
}

// --- the peer's commands -----------------------------------------------------

unsigned Open(std::istringstream& words) {
  std::string password;
  words >> password;
  uint32_t serial = 0;
  while (words >> serial) {
    Token token;
    TokenStatus status = OpenConnectionById(serial, &token.connection);
    if (status != kStatusSuccess) return status;
    gTokens.push_back(std::move(token));
    status = OpenUserSession(gTokens.back().connection, password.c_str());
    if (status != kStatusSuccess) return status;
  }
  return 0;
}

unsigned Store() {
  const auto value = TestValue();
  for (Token& token : gTokens) {
    const TokenStatus status = UnderReaderMutex(token, [&](TokenConnection* c) {
      return StoreTokenValue(c, value.data(), kStoredKeyWriteNumber);
    });
    if (status != kStatusSuccess) return status;
  }
  return 0;
}

unsigned Soak(std::istringstream& words) {
  uint32_t seed = 0;
  words >> seed;
  gRandom.seed(seed);
  for (Token& token : gTokens) {
    std::string socket;
    if (!(words >> socket)) return 1003;
    token.link = std::make_unique<te::LinkClient>(socket);
  }
  gTally = SoakTally{};
  gPauses = 0;
  SetBusyPauseForTesting(CountedPause);
  return 0;
}

std::string Run(std::istringstream& words) {
  uint32_t count = 0;
  words >> count;
  for (const Token& token : gTokens) {
    if (!token.link) return "1003";
  }
  if (!RunMixed(count)) return "1004";
  gTally.busyPauses = gPauses;
  return session_test::FormatSoakTally(gTally);
}

unsigned Close() {
  unsigned first = 0;
  for (Token& token : gTokens) {
    const TokenStatus status = CloseUserSession(token.connection);
    if (first == 0) first = status;
    CloseConnection(token.connection);
  }
  gTokens.clear();
  return first;
}

std::string Answer(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "open") return std::to_string(Open(words));
  if (command == "store") return std::to_string(Store());
  if (command == "soak") return std::to_string(Soak(words));
  if (command == "run") return Run(words);
  if (command == "close") return std::to_string(Close());
  return "1002";
}

}  // namespace

int main(int argc, char** argv) {
  alarm(kLifetimeSeconds);
  if (argc > 1) SetSharedObjectNameSuffixForTesting(argv[1]);
  SetNamedMutexWaitForTesting(kMutexWaitMs);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << Answer(line) << std::endl;
  }
  for (Token& token : gTokens) CloseConnection(token.connection);
  ReleaseTransportObjects();
  return 0;
}
