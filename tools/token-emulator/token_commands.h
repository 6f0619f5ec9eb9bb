// The token's command table: one handler per command code.
//
// A handler sees the request as the token received it and fills in the
// reply: status, protection level and data. The block size of the reply is
// the request's. Command codes missing from the table answer status 20
// (invalid request); so do, for now, all commands but GetInfo, the protected
// ones included: they join the table with the session and memory commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/token-emulator/token_state.h"
#include "tools/token-emulator/token_wire.h"

namespace token_emulator {

// The token's inner state as the handlers see it.
struct TokenCore {
  PersistentState persistent;
  bool sessionOpen = false;
  bool persistentChanged = false;  // set by a handler that changed `persistent`
};

struct Request {
  BlockLayout layout;
  uint8_t command;
  uint8_t level;
  uint8_t parameter;
  const uint8_t* data;  // layout.dataSize bytes
};

struct Reply {
  uint8_t status = kStatusOk;
  uint8_t level = kLevelNone;
  uint8_t data[kMaxBlockSize] = {};  // the first layout.dataSize bytes are sent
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
};

// The entry of a command code, or nullptr.
const CommandEntry* FindCommand(uint8_t code);

// The device-information record as the token reports it now.
DeviceInfo CurrentDeviceInfo(const TokenCore& core);

}  // namespace token_emulator
