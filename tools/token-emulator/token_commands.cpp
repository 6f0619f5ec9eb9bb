#include "tools/token-emulator/token_commands.h"

namespace token_emulator {
namespace {

void HandleGetInfo(TokenCore& core, const Request&, Reply& reply) {
  EncodeDeviceInfo(CurrentDeviceInfo(core), reply.data);
  reply.level = kLevelNone;
}

constexpr CommandEntry kCommands[] = {
    {kCmdGetInfo, "GetInfo", HandleGetInfo, true},
};

}  // namespace

const CommandEntry* FindCommand(uint8_t code) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

DeviceInfo CurrentDeviceInfo(const TokenCore& core) {
  const PersistentState& s = core.persistent;
  DeviceInfo info{};
  info.serial = s.serial;
  info.infoByte = s.infoByte;
  info.version = s.version;
  info.spareByte = s.spareByte;
  info.stateByte = s.stateByte;
  if (s.reportedFlags) {
    info.flags = *s.reportedFlags;
  } else {
    info.flags = (s.flags & ~(kDstuSuiteFlag | kFailedTriesMask)) |
                 (s.suite == Suite::kDstu ? kDstuSuiteFlag : 0) |
                 (static_cast<uint32_t>(s.failedTries) << kFailedTriesShift);
  }
  info.infoWord = s.infoWord;
  return info;
}

}  // namespace token_emulator
