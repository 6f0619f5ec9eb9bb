// token-emulator: serves emulated tokens to the reader driver, or steers one.
//
//   token-emulator --socket PATH [token options] [--socket PATH [...]]...
//       Serves one token per --socket; the options after a --socket
//       configure that token. Prints "ready" once every socket listens and
//       runs until SIGTERM or SIGINT.
//   token-emulator ctl PATH present|remove|insert|lose-session|count CODE|clock TIME
//   token-emulator ctl PATH fault KIND [--command CODE] [--skip N] [--count N] [--value V]
//
// Token options: --serial N, --version N, --suite gost|dstu, --password TEXT,
// --info-byte N, --spare-byte N, --state-byte N, --info-word N, --flags N,
// --reported-flags N, --state FILE, --power-off-loses-session, --journal N
// (N made-up journal records, see SampleJournal in token_queries.h),
// --clock TIME (the clock's start, seconds; it stands still) and
// --clock-runs (it counts on from there).
// Every token signs with the made-up key SampleSigningKey(serial) of
// token_crypto.h.
// Numbers are decimal, or hex with 0x.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/link_server.h"
#include "tools/token-emulator/reader_link.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_queries.h"

namespace te = token_emulator;

namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write, so the handler just
// sets it and leaves the stopping to the serving loop.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void PrintReady() {
  std::printf("ready\n");
  // Into a pipe or file stdout is fully buffered, so without the flush a waiting script would not
  // see the line while the server runs.
  std::fflush(stdout);
}

// Returns the exit status for a wrong command line, 2, so callers can write `return Usage()`.
// Failures at run time give 1.
int Usage() {
  std::fprintf(stderr,
               "usage: token-emulator --socket PATH [--serial N] [--version N] [--suite gost|dstu]\n"
               "         [--password TEXT] [--info-byte N] [--spare-byte N] [--state-byte N]\n"
               "         [--info-word N] [--flags N] [--reported-flags N] [--state FILE]\n"
               "         [--power-off-loses-session] [--journal N] [--clock TIME] [--clock-runs]\n"
               "         [--socket PATH ...]...\n"
               "       token-emulator ctl PATH present|remove|insert|lose-session|count CODE|clock TIME\n"
               "       token-emulator ctl PATH fault KIND [--command CODE] [--skip N] [--count N] [--value V]\n"
               "         KIND: busy-state busy-status drop short wrong-mac level status lose-session remove\n");
  return 2;
}

// Leaves `out` alone on failure. The leading minus is refused here because strtoull would accept
// it and wrap: "-1" would become the largest value.
bool ParseUint(const char* text, unsigned long max, unsigned long& out) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 0);
  // Trailing text such as "12x" stops the parse early and is refused. A number too large for
  // strtoull comes back as its maximum, which is above every limit used in this program.
  if (*end != '\0' || value > max) return false;
  out = static_cast<unsigned long>(value);
  return true;
}

// Applies one token option; false when it is unknown or its value invalid.
bool ApplyTokenOption(const std::string& name, const char* value, te::TokenConfig& c, bool& usedValue) {
  // Tells Serve whether to step over the next argument. `value` is merely whatever follows: in
  // `--clock-runs --serial 5` it is "--serial", which must still be read as an option.
  usedValue = true;
  unsigned long n = 0;
  if (name == "--power-off-loses-session") {
    usedValue = false;
    c.powerOffLosesSession = true;
    return true;
  }
  if (name == "--clock-runs") {
    usedValue = false;
    c.clockRuns = true;
    return true;
  }
  // Comes after the two options without a value, since one of them may be the last argument, where
  // `value` is null.
  if (value == nullptr) return false;
  if (name == "--password") {
    c.password = value;
    return true;
  }
  if (name == "--state") {
    c.stateFile = value;
    return true;
  }
  if (name == "--suite") {
    // Any other name is refused here, so the next line needs just one comparison.
    if (std::strcmp(value, "gost") != 0 && std::strcmp(value, "dstu") != 0) return false;
    c.suite = std::strcmp(value, "dstu") == 0 ? te::Suite::kDstu : te::Suite::kGost;
    return true;
  }
  struct Numeric {
    const char* name;
    // Each limit fits the field its setter writes, so the casts below lose nothing. A new entry
    // has to keep to that.
    unsigned long max;
    void (*set)(te::TokenConfig&, unsigned long);
  } static const kNumeric[] = {
      {"--serial", 0xFFFFFFFF, [](te::TokenConfig& t, unsigned long v) { t.serial = static_cast<uint32_t>(v); }},
      {"--version", 255, [](te::TokenConfig& t, unsigned long v) { t.version = static_cast<uint8_t>(v); }},
      {"--info-byte", 255, [](te::TokenConfig& t, unsigned long v) { t.infoByte = static_cast<uint8_t>(v); }},
      {"--spare-byte", 255, [](te::TokenConfig& t, unsigned long v) { t.spareByte = static_cast<uint8_t>(v); }},
      {"--state-byte", 255, [](te::TokenConfig& t, unsigned long v) { t.stateByte = static_cast<uint8_t>(v); }},
      {"--info-word", 0xFFFFFFFF, [](te::TokenConfig& t, unsigned long v) { t.infoWord = static_cast<uint32_t>(v); }},
      {"--flags", 0xFFFFFFFF, [](te::TokenConfig& t, unsigned long v) { t.flags = static_cast<uint32_t>(v); }},
      {"--reported-flags", 0xFFFFFFFF,
       [](te::TokenConfig& t, unsigned long v) { t.reportedFlags = static_cast<uint32_t>(v); }},
      {"--journal", te::kJournalCapacity, [](te::TokenConfig& t, unsigned long v) { t.journal = te::SampleJournal(v); }},
      {"--clock", 0xFFFFFFFF, [](te::TokenConfig& t, unsigned long v) { t.clock = static_cast<uint32_t>(v); }},
  };
  for (const Numeric& option : kNumeric) {
    if (name != option.name) continue;
    // A bad number ends the search with the config unchanged.
    if (!ParseUint(value, option.max, n)) return false;
    option.set(c, n);
    return true;
  }
  return false;
}

// The two lists grow together, so sockets[i] belongs to configs[i]. With `--socket a --serial 5
// --socket b`, the first token gets serial 5 and the second keeps the default 100001.
int Serve(int argc, char** argv) {
  std::vector<std::string> sockets;
  std::vector<te::TokenConfig> configs;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (name == "--socket") {
      if (value == nullptr) return Usage();
      sockets.push_back(value);
      configs.emplace_back();
      ++i;
      continue;
    }
    bool usedValue = false;
    // The empty test has to come first: back() on an empty vector is undefined. It also refuses
    // token options placed before the first --socket.
    if (configs.empty() || !ApplyTokenOption(name, value, configs.back(), usedValue)) {
      std::fprintf(stderr, "token-emulator: invalid option %s\n", name.c_str());
      return Usage();
    }
    if (usedValue) ++i;
  }
  if (sockets.empty()) return Usage();

  std::vector<te::ServedToken> tokens;
  for (size_t i = 0; i < sockets.size(); ++i) {
    // Waits until all options are read, because --serial may stand anywhere after its --socket.
    configs[i].crypto.signingKey = te::SampleSigningKey(configs[i].serial);
    auto token = std::make_unique<te::EmulatedToken>(configs[i]);
    std::string stateError = token->StateError();
    // A token could go on in memory without its state file, but here any load or first-save error
    // ends the start, before a socket is served.
    if (!stateError.empty()) {
      std::fprintf(stderr, "token-emulator: %s\n", stateError.c_str());
      return 1;
    }
    tokens.push_back({sockets[i], std::move(token)});
  }

  // The zeroed struct leaves SA_RESTART off, so a blocking call such as poll or accept can return
  // with EINTR when a stop signal arrives.
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Writing to a client that has hung up then fails with EPIPE instead of ending the process and
  // every token in it.
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  if (!te::ServeTokens(tokens, g_stop, PrintReady, error)) {
    std::fprintf(stderr, "token-emulator: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// The index of the name is the FaultKind value, so this list must keep the order of the enum:
// "drop" is at 2, as is kDropReply.
bool FaultKindByName(const std::string& name, uint8_t& kind) {
  static const char* const kNames[] = {"busy-state", "busy-status", "drop",         "short", "wrong-mac",
                                       "level",      "status",      "lose-session", "remove"};
  // Catches a kind added before kRemoveCard without a name, but not two names in the wrong order.
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(te::FaultKind::kRemoveCard) + 1);
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if (name == kNames[i]) {
      kind = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

// The body of a fault request: kind, any, code, skip, count, value.
bool FaultBody(int argc, char** argv, std::vector<uint8_t>& body) {
  uint8_t kind;
  if (argc < 1 || !FaultKindByName(argv[0], kind)) return false;
  // The defaults are any command, no skip, one exchange, value 0. For `short --command 0x10
  // --value 20` the body ends up as 3, 0, 16, 0, 1, 20.
  body = {kind, 1, 0, 0, 1, 0};
  for (int i = 1; i < argc; i += 2) {
    // Every option takes a value, so a name left alone at the end is refused.
    if (i + 1 >= argc) return false;
    std::string name = argv[i];
    unsigned long v;
    // Each number travels as one byte, hence the limit of 255 for skip and count as well.
    if (!ParseUint(argv[i + 1], 255, v)) return false;
    if (name == "--command") {
      // Naming a code also clears the "any" byte set by default.
      body[1] = 0;
      body[2] = static_cast<uint8_t>(v);
    } else if (name == "--skip") {
      body[3] = static_cast<uint8_t>(v);
    } else if (name == "--count") {
      body[4] = static_cast<uint8_t>(v);
    } else if (name == "--value") {
      body[5] = static_cast<uint8_t>(v);
    } else {
      return false;
    }
  }
  return true;
}

int Control(int argc, char** argv) {
  // argv[1] is "ctl", argv[2] the socket path and argv[3] the action, so four arguments are the
  // least that can work.
  if (argc < 4) return Usage();
  te::LinkClient link(argv[2]);
  std::string action = argv[3];
  std::vector<uint8_t> body, reply;
  // Needs no initial value: each branch below either sets it or returns.
  uint8_t message;
  if (action == "present" && argc == 4) {
    message = te::kLinkPresence;
  } else if (action == "remove" && argc == 4) {
    message = te::kLinkRemove;
  } else if (action == "insert" && argc == 4) {
    message = te::kLinkInsert;
  } else if (action == "lose-session" && argc == 4) {
    message = te::kLinkLoseSession;
  } else if (action == "count" && argc == 5) {
    unsigned long code;
    if (!ParseUint(argv[4], 255, code)) return Usage();
    message = te::kLinkCount;
    body = {static_cast<uint8_t>(code)};
  } else if (action == "clock" && argc == 5) {
    unsigned long time;
    if (!ParseUint(argv[4], 0xFFFFFFFF, time)) return Usage();
    message = te::kLinkSetClock;
    // Most significant byte first: 0x01020304 is sent as 01 02 03 04.
    body = {static_cast<uint8_t>(time >> 24), static_cast<uint8_t>(time >> 16), static_cast<uint8_t>(time >> 8),
            static_cast<uint8_t>(time)};
  } else if (action == "fault" && FaultBody(argc - 4, argv + 4, body)) {
    // FaultBody was given what follows the word "fault". With nothing there it fails, and the
    // usage text appears.
    message = te::kLinkFault;
  } else {
    return Usage();
  }
  if (!link.Call(message, body, reply)) {
    std::fprintf(stderr, "token-emulator: cannot reach %s\n", argv[2]);
    return 1;
  }
  if (message == te::kLinkPresence && reply.size() == 1) std::printf("%s\n", reply[0] ? "present" : "absent");
  if (message == te::kLinkCount && reply.size() == 4) {
    // The count arrives most significant byte first: 00 00 01 02 prints 258. The top byte is
    // widened before its shift, since a value of 128 or more shifted by 24 would not fit an int.
    std::printf("%lu\n", static_cast<unsigned long>(reply[0]) << 24 | reply[1] << 16 | reply[2] << 8 | reply[3]);
  }
  // Anything but a single byte 1 in answer to a fault request gives exit status 1, so a script can
  // tell that the fault was not accepted.
  if (message == te::kLinkFault && (reply.size() != 1 || reply[0] != 1)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without "ctl" every argument is taken as a serving option; with no arguments at all, Serve
  // finds no socket and prints the usage.
  if (argc >= 2 && std::strcmp(argv[1], "ctl") == 0) return Control(argc, argv);
  return Serve(argc, argv);
}
