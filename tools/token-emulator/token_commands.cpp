#include "tools/token-emulator/token_commands.h"

#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_password.h"
#include "tools/token-emulator/token_queries.h"

namespace token_emulator {
namespace {

void HandleGetInfo(TokenCore& core, const Request&, Reply& reply) {
  EncodeDeviceInfo(CurrentDeviceInfo(core), reply.data);
  reply.level = SessionSignedLevel(core);
}

constexpr CommandEntry kCommands[] = {
    {kCmdGetInfo, "GetInfo", HandleGetInfo, true},
    {kCmdReadJournal, "ReadJournal", HandleReadJournal, false, kJournalSinceVersion},
    {kCmdGetState, "GetState", HandleGetState, false, kGetStateSinceVersion},
    {kCmdFormat, "Format", HandleFormat, false},
    {kCmdFormatDstu, "FormatDstu", HandleFormat, false},
    {kCmdLogin, "Login", HandleLogin, false, 0, true},
    {kCmdLoginDstu, "LoginDstu", HandleLogin, false, 0, true},
    {kCmdLogout, "Logout", HandleLogout, false},
    {kCmdGetRandom, "GetRandom", HandleGetRandom, false},
    {kCmdGenerateValue, "GenerateValue", HandleGenerateValue, false, kGenerateValueSinceVersion},
    {kCmdGetTransformResult, "GetTransformResult", HandleGetTransformResult, false},
    {kCmdKeyAgreement, "KeyAgreement", HandleKeyAgreement, false},
    {kCmdSign, "Sign", HandleSign, false},
    {kCmdTransformSealed, "TransformSealed", HandleTransformSealed, false},
    {kCmdReadStoredValue, "ReadStoredValue", HandleReadStoredValue, false},
    {kCmdReadKeyMaterial, "ReadKeyMaterial", HandleReadKeyMaterial, false},
    {kCmdSetDke, "SetDke", HandleSetDke, false},
    {kCmdSetKeyBlock, "SetKeyBlock", HandleSetKeyBlock, false},
    {kCmdSetIv, "SetIv", HandleSetIv, false},
    {kCmdTransform, "Transform", HandleTransform, false},
    {kCmdStoreValue, "StoreValue", HandleStoreValue, false},
};

}  // namespace

const CommandEntry* FindCommand(uint8_t code, uint8_t version) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.code == code) return version >= entry.sinceVersion ? &entry : nullptr;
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
