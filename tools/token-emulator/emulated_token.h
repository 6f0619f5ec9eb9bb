// An emulated V.Tok Nerit-1C token, seen from the token's side of the wire.
//
// One EmulatedToken is one token in one reader: it takes a command APDU that
// carries a command block and answers the response APDU, as the card does
// behind the reader. It keeps what a real token keeps (serial number,
// firmware version, suite, password, failed password tries, memory) and can
// keep it in a state file across restarts, as a real token keeps it across
// unplugging.
//
// The emulator has its own definitions of the wire formats and shares no code
// with the host-side protocol: a fault there must not hide behind the same
// fault here.
//
// Tests steer a token through fault injection and read back every exchange
// from its log. Every member is safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/token-emulator/token_crypto_config.h"

namespace token_emulator {

// Bit 27 of the device flags: set for the DSTU suite (Kalyna / Kupyna),
// clear for the GOST suite (GOST 28147-89 / GOST 34.311-95).
inline constexpr uint32_t kDstuSuiteFlag = 0x08000000;
// Bits 28-31 of the device flags: failed password tries, at most 15.
inline constexpr uint32_t kFailedTriesShift = 28;
inline constexpr uint32_t kFailedTriesMask = 0xF0000000;
// Bit 7 of the state byte: the token is busy.
inline constexpr uint8_t kStateBusy = 0x80;

enum class Suite : uint8_t { kGost, kDstu };

// One record of the token's operation journal, as ReadJournal reports it.
struct JournalEntry {
  uint32_t value = 0;
  uint8_t operation = 0;  // 1 password changed, 2 keys written, 3 generated, 4 destroyed, 5 formatted, 9 locked
  uint8_t status = 0;     // the operation's result
  uint16_t detail = 0;    // which key, or who initiated
};

// The journal holds at most this many records; the oldest one makes room.
inline constexpr size_t kJournalCapacity = 255;

struct TokenConfig {
  uint32_t serial = 100001;
  // Firmware version. Real tokens pair the DSTU suite with 14 and above and
  // the GOST suite with 13 and below.
  uint8_t version = 13;
  Suite suite = Suite::kGost;
  // The password the token holds until it is formatted or changed.
  std::string password = "12345678";
  uint8_t infoByte = 0;
  uint8_t spareByte = 0;
  uint8_t stateByte = 0;
  uint32_t infoWord = 0;
  // Device flags other than the suite bit and the failed-try count, which
  // the token fills in itself (password flags are bits 1 and 2).
  uint32_t flags = 0;
  // When set, GetInfo reports exactly this flags word (0xFFFFFFFF: none).
  std::optional<uint32_t> reportedFlags;
  // A power-off or reset ends the login session (real tokens keep it).
  bool powerOffLosesSession = false;
  // The clock's value at start, and whether it counts the seconds from
  // there on (else it stands still until SetTime or SetClock).
  uint32_t clock = 0;
  bool clockRuns = false;
  // The journal the token starts with (at most kJournalCapacity records;
  // the newest are kept).
  std::vector<JournalEntry> journal;
  // Empty: the token lives in memory only. Otherwise the token's state is
  // read from this file when it exists (the file then wins over the values
  // above) and written back after every change.
  std::string stateFile;
  // Key pairs and the random source of the crypto commands.
  CryptoConfig crypto;
};

// Fault injection. A fault applies to the exchanges that it matches: those
// of one command code, or all of them; the first `skip` matching exchanges
// pass untouched, the next `count` are affected, then the fault is spent.
enum class FaultKind : uint8_t {
  kBusyState,     // GetInfo replies report bit 7 of the state byte (busy)
  kBusyStatus,    // the reply is status 24 (busy), nothing is done; sealed when the request came protected
  kDropReply,     // the command is executed, no reply is sent
  kShortReply,    // the response APDU is cut to `value` bytes
  kWrongMac,      // one byte of the reply's MAC is flipped
  kReplyLevel,    // the reply goes out at protection level `value`
  kForceStatus,   // the reply's status byte is `value`
  kLoseSession,   // the login session is lost first (as after a token reset)
  kRemoveCard,    // the card is pulled before the exchange: no reply
};

inline constexpr int kAnyCommand = -1;

struct Fault {
  FaultKind kind = FaultKind::kBusyStatus;
  int command = kAnyCommand;  // a command code, or kAnyCommand
  unsigned skip = 0;
  unsigned count = 1;
  uint8_t value = 0;
};

// What became of one Transmit call.
enum class Outcome : uint8_t {
  kReplied,    // a response APDU with a reply block
  kMalformed,  // not a command block APDU: answered with an error status word
  kDropped,    // no reply (fault injection)
  kNoCard,     // the card is absent or unpowered: no reply
};

// One entry of the exchange log. For a malformed APDU only `outcome`,
// `apduLength` and `statusWord` are meaningful.
struct ExchangeRecord {
  Outcome outcome = Outcome::kReplied;
  size_t apduLength = 0;
  size_t blockSize = 0;  // 64 or 76: the block size of the request
  uint8_t command = 0;
  uint8_t parameter = 0;
  uint8_t level = 0;        // request's protection level
  uint8_t status = 0;       // reply's status byte
  uint8_t replyLevel = 0;   // reply's protection level
  uint16_t statusWord = 0;  // SW1 SW2 of the response, 0 when none was sent
};

class EmulatedToken {
 public:
  explicit EmulatedToken(const TokenConfig& config);
  ~EmulatedToken();

  EmulatedToken(const EmulatedToken&) = delete;
  EmulatedToken& operator=(const EmulatedToken&) = delete;

  // The answer to reset: T=1 only.
  static std::vector<uint8_t> Atr();

  // The card in the reader. A removed card loses its login session; an
  // inserted card is unpowered until PowerOn.
  bool Present() const;
  void Remove();
  void Insert();

  // Power as the reader drives it. PowerOn and Reset answer the ATR, or
  // nothing when the card is absent.
  std::vector<uint8_t> PowerOn();
  void PowerOff();
  std::vector<uint8_t> Reset();
  bool Powered() const;

  // One command APDU in, one response APDU out: the reply block's bytes 1 to
  // the end followed by 90 00, or an error status word alone for a
  // malformed APDU. An empty answer means no reply at all (card absent or
  // unpowered, or an injected fault).
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length);
  // The same, telling a reply cut to nothing (true, empty response) from no
  // reply at all (false).
  bool Transmit(const uint8_t* apdu, size_t length, std::vector<uint8_t>& response);

  void InjectFault(const Fault& fault);
  void ClearFaults();

  std::vector<ExchangeRecord> Log() const;
  // Number of exchanges in the log that reached the command handling with
  // this command code (replied or dropped).
  size_t CountCommand(uint8_t command) const;
  void ClearLog();

  // What the token holds now.
  uint32_t Serial() const;
  uint32_t ReportedFlags() const;
  unsigned FailedTries() const;
  bool SessionOpen() const;
  // Ends the login session, as a token reset does.
  void LoseSession();
  // Starts a login session under this 32-byte session key, as a login
  // leaves it: protected requests are then checked, and protected replies
  // sealed, under it (under an all-zero key while there is no session).
  void OpenSession(const uint8_t* sessionKey);

  // The token's clock (token_clock.h), and setting it as SetTime does.
  uint32_t Clock() const;
  void SetClock(uint32_t value);

  // The journal, oldest record first; and a record added as the token adds
  // one after an operation.
  std::vector<JournalEntry> Journal() const;
  void AddJournalEntry(const JournalEntry& entry);

  // Empty while the state file is in order. Otherwise why it could not be
  // read or written; a state file that cannot be read is left untouched and
  // the token runs from its config, in memory only.
  std::string StateError() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace token_emulator
