#include "tools/token-emulator/token_commands.h"

#include "tools/token-emulator/token_clock.h"
#include "tools/token-emulator/token_crypto.h"
#include "tools/token-emulator/token_keypairs.h"
#include "tools/token-emulator/token_memory.h"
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
    {kCmdGetTime, "GetTime", HandleGetTime, false, kClockSinceVersion},
    {kCmdSetTime, "SetTime", HandleSetTime, false, kClockSinceVersion},
    {kCmdChangePassword, "ChangePassword", HandleChangePassword, false},
    {kCmdChangePasswordDstu, "ChangePasswordDstu", HandleChangePassword, false},
    {kCmdReadPage, "ReadPage", HandleReadPage, false},
    {kCmdWritePage, "WritePage", HandleWritePage, false},
    {kCmdEraseSector, "EraseSector", HandleEraseSector, false},
    {kCmdReadSigningPublicKey, "ReadSigningPublicKey", HandleReadKeyValue, false},
    {kCmdReadSigningParameters, "ReadSigningParameters", HandleReadKeyValue, false},
    {kCmdReadAgreementPublicKey, "ReadAgreementPublicKey", HandleReadKeyValue, false},
    {kCmdReadAgreementParameters, "ReadAgreementParameters", HandleReadKeyValue, false},
    {kCmdGenerateSigningKey, "GenerateSigningKey", HandleKeyWrite, false},
    {kCmdGenerateAgreementKey, "GenerateAgreementKey", HandleKeyWrite, false},
    {kCmdWriteSigningKey, "WriteSigningKey", HandleKeyWrite, false},
    {kCmdWriteAgreementKey, "WriteAgreementKey", HandleKeyWrite, false},
    {kCmdEraseSigningKey, "EraseSigningKey", HandleEraseKey, false},
    {kCmdEraseAgreementKey, "EraseAgreementKey", HandleEraseKey, false},
};

}  // namespace

const CommandEntry* FindCommand(uint8_t code, uint8_t version) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.code == code) return version >= entry.sinceVersion ? &entry : nullptr;
  }
  return nullptr;
}

bool SealedInSession(const TokenCore& core, const Request& request, Reply& reply) {
  reply.level = kLevelSealed;
  if (request.level != kLevelSealed) {
    reply.status = kStatusCorruptedRequest;
  } else if (!core.sessionOpen) {
    reply.status = kStatusNotAuthenticated;
  } else {
    return true;
  }
  return false;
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
