// What a token remembers across power cycles and unplugging, and its state
// file: a small text file of "name value" lines, integers in decimal, byte
// strings in hex.
//
//   vtok-token-state 1
//   serial 100001
//   version 13
//   suite gost
//   flags 00000000
//   reported-flags none
//   info-byte 0
//   spare-byte 0
//   state-byte 0
//   info-word 0
//   failed-tries 0
//   password 3132333435363738
//   password-value 5f3a...         (once the token holds the value)
//   public ffff...
//   private ffff...
//   journal 0100000005000200...   (only when the journal holds records)
//   signing-key none               (or the pair: token_key_pair.h, EncodeKeyPair)
//   agreement-key none
//
// A file without the two key fields (written before the token kept its keys)
// takes its key pairs from the config.
#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_key_pair.h"

namespace token_emulator {

inline constexpr size_t kPrivateAreaSize = 3072;
inline constexpr uint8_t kErasedByte = 0xFF;

// The public area is 1024 bytes below version 8, else 4096.
inline constexpr size_t PublicAreaSize(uint8_t version) {
  return version < 8 ? 1024 : 4096;
}

struct PersistentState {
  uint32_t serial = 0;
  uint8_t version = 0;
  Suite suite = Suite::kGost;
  uint32_t flags = 0;  // without the suite bit and the failed-try count
  std::optional<uint32_t> reportedFlags;
  uint8_t infoByte = 0;
  uint8_t spareByte = 0;
  uint8_t stateByte = 0;
  uint32_t infoWord = 0;
  unsigned failedTries = 0;  // 0..15
  // The password as configured, until the token first needs its value.
  std::vector<uint8_t> password;
  // V10000 of the password, that logins are checked against: set by a
  // format, or derived from `password` (which is then cleared) at the first
  // login. Empty until then.
  std::vector<uint8_t> passwordValue;
  std::vector<uint8_t> publicArea;
  std::vector<uint8_t> privateArea;
  std::vector<JournalEntry> journal;  // oldest first, at most kJournalCapacity
  KeyPair signingKey;
  KeyPair agreementKey;
};

// A fresh token as configured: erased memory, no failed tries, the
// configured key pairs.
PersistentState InitialState(const TokenConfig& config);

// Wipes the secrets the state holds.
void WipeState(PersistentState& state);

// Answers false with a reason when the file is absent, unreadable or not a
// valid state file; `state` is then unchanged. A file without key fields
// keeps the key pairs that `state` holds.
bool LoadState(const std::string& path, PersistentState& state, std::string& error);

// Writes the whole state to a temporary file next to `path` and renames it
// over `path`, so a crash leaves the old or the new state, never a mix.
bool SaveState(const std::string& path, const PersistentState& state, std::string& error);

}  // namespace token_emulator
