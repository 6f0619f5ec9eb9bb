// The token's command table: one handler per command code.
//
// A handler sees the request as the token received it, deciphered and
// checked when it came protected, and fills in the reply: status, protection
// level and data; the reply is sealed at that level afterwards. The block
// size of the reply is the request's. Command codes missing from the table,
// or newer than the token's firmware, answer status 20 (invalid request).
//
// Every reply to a protected request (level 1 or 2) of a served command is
// sealed at level 2, status-only replies included (their data field is
// zero before it is enciphered). A protected request that does not open
// under the token's current session key (all zero while there is none) -
// another process's stale session, say - answers 40, sealed under the
// token's own key: the host cannot verify it, and a host outside the
// session takes that for "another session is open" (22) and logs out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/token-emulator/token_clock.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_keypairs.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_state.h"
#include "tools/token-emulator/token_wire.h"

namespace token_emulator {

// The token's inner state as the handlers see it.
struct TokenCore {
  PersistentState persistent;
  bool sessionOpen = false;
  uint8_t sessionKey[kSessionKeySize] = {};  // all zero while no session is open
  bool persistentChanged = false;  // set by a handler that changed `persistent`
  CryptoState crypto;  // values, key material and the transform (token_crypto.h)
  KeyTransfer keyTransfer;  // a chunked key write under way (token_keypairs.h)
  TokenClock clock;
};

struct Request {
  BlockLayout layout;
  uint8_t command;
  uint8_t level;
  uint8_t parameter;
  const uint8_t* data;  // layout.dataSize bytes
  // The whole block, direction byte first, for a handler that checks the
  // request's protection itself.
  uint8_t* block = nullptr;
};

struct Reply {
  uint8_t status = kStatusOk;
  uint8_t level = kLevelNone;
  uint8_t data[kMaxBlockSize] = {};  // the first layout.dataSize bytes are sent
  // When set, the reply is sealed under sealKey instead of the session key
  // (a login answers under the key derived from the password).
  bool ownSealKey = false;
  uint8_t sealKey[kSessionKeySize] = {};
};

using CommandHandler = void (*)(TokenCore& core, const Request& request, Reply& reply);

struct CommandEntry {
  uint8_t code;
  const char* name;
  CommandHandler handler;
  // Answered in the GOST block size even by a DSTU token (the enumeration
  // probe asks before it knows the suite). Other commands in the other
  // suite's size answer status 40.
  bool anyBlockSize;
  // The firmware version that brought the command; older tokens lack it.
  uint8_t sinceVersion = 0;
  // The handler checks a protected request itself (under a key other than
  // the session key); the request reaches it as it came.
  bool checksItself = false;
};

// The entry of a command code, or nullptr (also when the token's firmware
// version lacks the command).
const CommandEntry* FindCommand(uint8_t code, uint8_t version);

// The level of a reply that a login session may sign but must not encipher
// (GetInfo, GetState): a process outside the session reads it all the same.
inline uint8_t SessionSignedLevel(const TokenCore& core) {
  return core.sessionOpen ? kLevelMac : kLevelNone;
}

// The gate of a command that needs a sealed request (level 2; else 40)
// within the login session (else 21). The reply is sealed either way.
bool SealedInSession(const TokenCore& core, const Request& request, Reply& reply);

// The device-information record as the token reports it now.
DeviceInfo CurrentDeviceInfo(const TokenCore& core);

}  // namespace token_emulator
