/*
 * Turns command APDUs into response APDUs for one token whose state sits behind one mutex.
 * Transmit takes an exchange through fixed stages: card and power check, parsing, picking the
 * faults that apply, running the command on a private copy of the block, sealing the reply, then
 * damaging or withholding it. Faults thus act at the stage they imitate, and every path out of
 * Transmit adds one record to the log. A command that changes the persistent part of the state has
 * it saved before its reply is built. The remaining methods lock the same mutex to drive the card
 * or inspect it.
 */
#include "tools/token-emulator/emulated_token.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/secure_wipe.h"
#include "tools/token-emulator/token_commands.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_queries.h"
#include "tools/token-emulator/token_state.h"
#include "tools/token-emulator/token_wire.h"

namespace token_emulator {
namespace {

constexpr uint8_t kAtr[] = {0x3B, 0x85, 0x81, 0x31, 0xFE, 0x45, 0x56, 0x54, 0x6F, 0x6B, 0x31, 0xB9};

// The fault effects on one exchange, gathered from every fault that applies.
struct Effects {
  bool busyState = false;
  bool busyStatus = false;
  bool dropReply = false;
  bool wrongMac = false;
  bool loseSession = false;
  bool removeCard = false;
  // Unset means the reply keeps its own value, so a fault whose value is 0 still differs from no
  // fault.
  std::optional<uint8_t> shortReply;
  std::optional<uint8_t> replyLevel;
  std::optional<uint8_t> forcedStatus;
};

// Effects of several faults add up. Where two of them set the same value, the one later in the
// list wins: forced statuses 1 and then 2 leave 2.
void AddEffect(const Fault& fault, Effects& e) {
  switch (fault.kind) {
    case FaultKind::kBusyState: e.busyState = true; break;
    case FaultKind::kBusyStatus: e.busyStatus = true; break;
    case FaultKind::kDropReply: e.dropReply = true; break;
    case FaultKind::kShortReply: e.shortReply = fault.value; break;
    case FaultKind::kWrongMac: e.wrongMac = true; break;
    case FaultKind::kReplyLevel: e.replyLevel = fault.value; break;
    case FaultKind::kForceStatus: e.forcedStatus = fault.value; break;
    case FaultKind::kLoseSession: e.loseSession = true; break;
    case FaultKind::kRemoveCard: e.removeCard = true; break;
  }
}

bool FaultMatches(const Fault& fault, uint8_t command) {
  // Only GetInfo replies carry the state byte.
  int wanted = fault.kind == FaultKind::kBusyState ? kCmdGetInfo : fault.command;
  // `wanted` is an int so that kAnyCommand, -1, can't equal a command code of 0 to 255.
  return wanted == kAnyCommand || wanted == command;
}

// Checks the command APDU and picks the block layout from Lc. A GOST token
// knows only the GOST size; a DSTU token takes both (see CommandEntry).
uint16_t ParseApdu(const uint8_t* apdu, size_t length, Suite suite, BlockLayout& layout) {
  if (apdu == nullptr || length < kApduHeaderSize) return kSwWrongLength;
  if (apdu[0] != kApduClass) return kSwClassNotSupported;
  if (apdu[1] != kApduInstruction) return kSwInstructionNotSupported;
  if (apdu[2] != 0 || apdu[3] != 0) return kSwWrongP1P2;
  if (apdu[4] == ApduLc(kGostBlock)) {
    layout = kGostBlock;
  } else if (apdu[4] == ApduLc(kDstuBlock) && suite == Suite::kDstu) {
    layout = kDstuBlock;
  } else {
    return kSwWrongLength;
  }
  // The exact length is settled before the last byte is read as Le.
  if (length != ApduLength(layout)) return kSwWrongLength;
  // Status 6Cxx carries the right Le in its low byte: if ApduLe gives 0x41, the answer is 0x6C41.
  if (apdu[length - 1] != ApduLe(layout)) return static_cast<uint16_t>(0x6C00 | ApduLe(layout));
  return kSwSuccess;
}

bool SameLayout(const BlockLayout& a, const BlockLayout& b) { return a.size == b.size; }

}  // namespace

// The methods in here don't lock: their caller holds the mutex, except in the constructor and
// destructor, where no other thread may use the token yet or any more.
struct EmulatedToken::State {
  mutable std::mutex mutex;
  TokenConfig config;
  TokenCore core;
  std::string stateError;
  // Stays false for a token without a state file and for one whose file failed to load, which is
  // what keeps Save from overwriting that file.
  bool saving = false;
  bool present = true;
  // True only while `present` is true: powering on needs a card, and removal clears both.
  bool powered = false;
  std::vector<Fault> faults;
  std::vector<ExchangeRecord> log;

  void Save() {
    if (!saving) return;
    std::string error;
    if (!SaveState(config.stateFile, core.persistent, error)) stateError = error;
  }

  // Transmit calls this one for a removal fault. The public Remove would lock the mutex a second
  // time, which std::mutex does not allow.
  void Remove() {
    present = false;
    powered = false;
    EndSession();
  }

  // The key goes together with the flag, because Execute and Transmit use sessionKey without
  // looking at sessionOpen.
  void EndSession() {
    core.sessionOpen = false;
    SecureWipe(core.sessionKey, sizeof core.sessionKey);
  }

  // Uses up the faults as it collects them, so it must run once per exchange. With skip 1 and
  // count 2, the first matching exchange lowers skip to 0, the second and third are affected, and
  // the fault is then erased. Faults that match the same exchange are each counted down on it.
  Effects TakeFaults(uint8_t command) {
    Effects effects;
    for (Fault& fault : faults) {
      if (fault.count == 0 || !FaultMatches(fault, command)) continue;
      if (fault.skip > 0) {
        --fault.skip;
        continue;
      }
      --fault.count;
      AddEffect(fault, effects);
    }
    // Spent faults go after the loop, since erasing inside it would invalidate the loop's
    // iterators.
    faults.erase(std::remove_if(faults.begin(), faults.end(), [](const Fault& f) { return f.count == 0; }),
                 faults.end());
    return effects;
  }

  // `block` is the whole request block; a protected one is checked and
  // deciphered in place before the handler sees its data.
  void Execute(Request& request, uint8_t* block, Reply& reply) {
    const CommandEntry* entry = FindCommand(request.command, core.persistent.version);
    BlockLayout own = core.persistent.suite == Suite::kDstu ? kDstuBlock : kGostBlock;
    // Refusals come in this order: unknown code, block of the other size, failed protection check.
    // The handler runs when none applies; anyBlockSize waives the second and checksItself the
    // third.
    if (entry == nullptr) {
      reply.status = kStatusInvalidRequest;
    } else if (!SameLayout(request.layout, own) && !entry->anyBlockSize) {
      reply.status = kStatusCorruptedRequest;
    } else if (!entry->checksItself && !OpenRequest(request.layout, block, core.sessionKey)) {
      // Not under the key the token holds: refused under the token's own.
      reply.status = kStatusCorruptedRequest;
      reply.level = kLevelSealed;
    } else {
      // The request still points into the caller's APDU. The handler has to read this copy
      // instead, because that is where the data was deciphered.
      request.data = block + kDataOffset;
      request.block = block;
      entry->handler(core, request, reply);
      // A handler that checks its request itself also picks its reply level itself.
      if (!entry->checksItself && request.level != kLevelNone) reply.level = kLevelSealed;
    }
    // Saving happens before the reply exists, so a change survives on disk even when a fault then
    // drops the reply.
    if (core.persistentChanged) {
      core.persistentChanged = false;
      Save();
    }
  }
};

EmulatedToken::EmulatedToken(const TokenConfig& config) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.config = config;
  // The config fills the state first; a state file that loads then replaces this part, while
  // crypto and clock still come from the config.
  s.core.persistent = InitialState(config);
  ConfigureCrypto(s.core.crypto, config.crypto);
  s.core.clock.Configure(config.clock, config.clockRuns);
  if (config.stateFile.empty()) return;
  std::error_code ec;
  if (std::filesystem::exists(config.stateFile, ec)) {
    std::string error;
    if (LoadState(config.stateFile, s.core.persistent, error)) {
      s.saving = true;
    } else {
      s.stateError = error;
    }
    return;
  }
  // Save does nothing until `saving` is set. Writing the new file right away makes an unwritable
  // path show in StateError as soon as the token is built.
  s.saving = true;
  s.Save();
}

EmulatedToken::~EmulatedToken() {
  WipeState(state_->core.persistent);
  state_->EndSession();
}

std::vector<uint8_t> EmulatedToken::Atr() { return {std::begin(kAtr), std::end(kAtr)}; }

bool EmulatedToken::Present() const {
  std::lock_guard lock(state_->mutex);
  return state_->present;
}

void EmulatedToken::Remove() {
  std::lock_guard lock(state_->mutex);
  state_->Remove();
}

void EmulatedToken::Insert() {
  std::lock_guard lock(state_->mutex);
  state_->present = true;
}

std::vector<uint8_t> EmulatedToken::PowerOn() {
  std::lock_guard lock(state_->mutex);
  if (!state_->present) return {};
  state_->powered = true;
  return Atr();
}

void EmulatedToken::PowerOff() {
  std::lock_guard lock(state_->mutex);
  state_->powered = false;
  if (state_->config.powerOffLosesSession) state_->EndSession();
}

// Also powers up a card that was off, so no PowerOn is needed before it.
std::vector<uint8_t> EmulatedToken::Reset() {
  std::lock_guard lock(state_->mutex);
  if (!state_->present) return {};
  if (state_->config.powerOffLosesSession) state_->EndSession();
  state_->powered = true;
  return Atr();
}

bool EmulatedToken::Powered() const {
  std::lock_guard lock(state_->mutex);
  return state_->powered;
}

std::vector<uint8_t> EmulatedToken::Transmit(const uint8_t* apdu, size_t length) {
  std::vector<uint8_t> response;
  Transmit(apdu, length, response);
  return response;
}

// The lock is held for the whole exchange, so exchanges from several threads run one after
// another. An absent card or a malformed APDU returns before TakeFaults and uses up no fault.
bool EmulatedToken::Transmit(const uint8_t* apdu, size_t length, std::vector<uint8_t>& out) {
  out.clear();
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  ExchangeRecord record;
  record.apduLength = length;
  if (!s.present || !s.powered) {
    record.outcome = Outcome::kNoCard;
    s.log.push_back(record);
    return false;
  }

  BlockLayout layout{};
  uint16_t sw = ParseApdu(apdu, length, s.core.persistent.suite, layout);
  if (sw != kSwSuccess) {
    record.outcome = Outcome::kMalformed;
    record.statusWord = sw;
    s.log.push_back(record);
    out = {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)};
    return true;
  }

  // apdu[kApduHeaderSize + i] is block byte i + 1.
  const uint8_t* block = apdu + kApduHeaderSize - 1;
  // Block byte 0 does not travel in the APDU, so block[0] is the last header byte here and offsets
  // count from 1.
  Request request{layout, block[kCommandOffset], block[kLevelOffset], block[kParameterOffset],
                  block + kDataOffset};
  record.blockSize = layout.size;
  record.command = request.command;
  record.level = request.level;
  record.parameter = request.parameter;

  Effects effects = s.TakeFaults(request.command);
  // The command is not executed, and the kNoCard outcome keeps it out of CountCommand.
  if (effects.removeCard) {
    s.Remove();
    record.outcome = Outcome::kNoCard;
    s.log.push_back(record);
    return false;
  }
  // Done ahead of Execute, so this very command already meets a token without its session.
  if (effects.loseSession) s.EndSession();

  // The request block as the host built it: direction 1, then the bytes
  // the APDU carried.
  uint8_t requestBlock[kMaxBlockSize] = {};
  requestBlock[0] = kDirectionRequest;
  // A copy is needed because Execute deciphers in place and the caller's APDU is const. A 64-byte
  // block takes 63 bytes from the APDU.
  std::copy_n(apdu + kApduHeaderSize, layout.size - 1, requestBlock + 1);

  Reply reply;
  if (effects.busyStatus) {
    reply.status = kStatusBusy;
    // A protected request hears that it is busy under the same protection.
    if (request.level != kLevelNone) reply.level = kLevelSealed;
  } else {
    s.Execute(request, requestBlock, reply);
  }
  SecureWipe(requestBlock, sizeof requestBlock);
  // Set after the handler has filled the data and before SealReply, so the changed byte is sealed
  // with the rest.
  if (effects.busyState && request.command == kCmdGetInfo) {
    reply.data[offsetof(DeviceInfo, stateByte)] |= kStateBusy;
  }
  // Replaces the status alone: whatever the command did to the token stands.
  if (effects.forcedStatus) reply.status = *effects.forcedStatus;

  // The reply is sealed at the level its handler chose, under the session
  // key; a fault then changes the level byte or the MAC of the sealed reply.
  uint8_t replyBlock[kMaxBlockSize] = {};
  replyBlock[0] = kDirectionReply;
  replyBlock[kCommandOffset] = request.command;
  replyBlock[kLevelOffset] = reply.level;
  replyBlock[kParameterOffset] = reply.status;
  std::copy_n(reply.data, layout.dataSize, replyBlock + kDataOffset);
  // sessionKey is read after the handler ran, so a handler that changes it gets its reply sealed
  // under the new key unless it supplies its own.
  SealReply(layout, replyBlock, reply.ownSealKey ? reply.sealKey : s.core.sessionKey);
  SecureWipe(reply.sealKey, sizeof reply.sealKey);
  if (effects.replyLevel) replyBlock[kLevelOffset] = *effects.replyLevel;
  // Flipping a bit is sure to make the byte differ, which writing a fixed value would not be.
  if (effects.wrongMac) replyBlock[layout.macOffset] ^= 0x01;
  // A 64-byte block gives 65 bytes: 63 of the block, then the status word at indexes 63 and 64.
  std::vector<uint8_t> response(layout.size - 1 + 2, 0);
  std::copy_n(replyBlock + 1, layout.size - 1, response.begin());
  SecureWipe(replyBlock, sizeof replyBlock);
  response[layout.size - 1] = static_cast<uint8_t>(kSwSuccess >> 8);
  response[layout.size] = static_cast<uint8_t>(kSwSuccess);

  record.status = reply.status;
  record.replyLevel = effects.replyLevel ? *effects.replyLevel : reply.level;
  record.statusWord = kSwSuccess;
  // Tested after execution, so the token has changed although the host hears nothing. The record
  // keeps the status that would have been sent.
  if (effects.dropReply) {
    record.outcome = Outcome::kDropped;
    record.statusWord = 0;
    s.log.push_back(record);
    return false;
  }
  // Of a 65-byte response, value 10 leaves 10 bytes and value 65 or more leaves it whole. Any cut
  // damages the status word at the end, hence the 0 in the record.
  if (effects.shortReply && *effects.shortReply < response.size()) {
    response.resize(*effects.shortReply);
    record.statusWord = 0;
  }
  s.log.push_back(record);
  out = std::move(response);
  return true;
}

void EmulatedToken::InjectFault(const Fault& fault) {
  std::lock_guard lock(state_->mutex);
  if (fault.count > 0) state_->faults.push_back(fault);
}

void EmulatedToken::ClearFaults() {
  std::lock_guard lock(state_->mutex);
  state_->faults.clear();
}

std::vector<ExchangeRecord> EmulatedToken::Log() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

size_t EmulatedToken::CountCommand(uint8_t command) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<size_t>(std::count_if(state_->log.begin(), state_->log.end(), [&](const ExchangeRecord& r) {
    // Records of malformed APDUs keep command 0, so without the outcome test they would count as
    // command code 0.
    return r.command == command && (r.outcome == Outcome::kReplied || r.outcome == Outcome::kDropped);
  }));
}

void EmulatedToken::ClearLog() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

uint32_t EmulatedToken::Serial() const {
  std::lock_guard lock(state_->mutex);
  return state_->core.persistent.serial;
}

uint32_t EmulatedToken::ReportedFlags() const {
  std::lock_guard lock(state_->mutex);
  return CurrentDeviceInfo(state_->core).flags;
}

unsigned EmulatedToken::FailedTries() const {
  std::lock_guard lock(state_->mutex);
  return state_->core.persistent.failedTries;
}

bool EmulatedToken::SessionOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->core.sessionOpen;
}

void EmulatedToken::LoseSession() {
  std::lock_guard lock(state_->mutex);
  state_->EndSession();
}

void EmulatedToken::OpenSession(const uint8_t* sessionKey) {
  std::lock_guard lock(state_->mutex);
  // The caller must supply kSessionKeySize bytes. A session that is already open simply continues
  // under the new key.
  std::copy_n(sessionKey, kSessionKeySize, state_->core.sessionKey);
  state_->core.sessionOpen = true;
}

uint32_t EmulatedToken::Clock() const {
  std::lock_guard lock(state_->mutex);
  return state_->core.clock.Now();
}

void EmulatedToken::SetClock(uint32_t value) {
  std::lock_guard lock(state_->mutex);
  // No Save here: the clock is not part of the persistent state.
  state_->core.clock.Set(value);
}

std::vector<JournalEntry> EmulatedToken::Journal() const {
  std::lock_guard lock(state_->mutex);
  return state_->core.persistent.journal;
}

void EmulatedToken::AddJournalEntry(const JournalEntry& entry) {
  std::lock_guard lock(state_->mutex);
  AppendJournal(state_->core.persistent.journal, entry);
  // Saved directly, because persistentChanged is looked at only when a command runs.
  state_->Save();
}

std::string EmulatedToken::StateError() const {
  std::lock_guard lock(state_->mutex);
  return state_->stateError;
}

}  // namespace token_emulator
