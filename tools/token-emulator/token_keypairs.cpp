#include "tools/token-emulator/token_keypairs.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "tools/token-emulator/token_commands.h"
#include "tools/token-emulator/token_curves.h"
#include "tools/token-emulator/token_dstu4145.h"
#include "tools/token-emulator/token_queries.h"

namespace token_emulator {
namespace {

constexpr uint8_t kSigningChunkMask = 0x3F;
constexpr uint8_t kOtherChunkMask = 0x1F;
// WriteSigningKey carries a private key of at most 64 bytes after the block.
constexpr size_t kSigningPrivateKeySize = 64;

// What a key command reads or writes.
struct KeyValue {
  uint8_t command;
  bool signing;         // else the agreement key
  bool parameters;      // reads: the block, else the public key
  uint8_t chunkMask;    // writes
  size_t size;          // bytes on the wire
};

constexpr KeyValue kKeyValues[] = {
    {kCmdReadSigningPublicKey, true, false, 0xFF, kSigningPublicKeySize},
    {kCmdReadSigningParameters, true, true, 0xFF, kParameterBlockSize},
    {kCmdReadAgreementPublicKey, false, false, 0xFF, kAgreementPublicKeySize},
    {kCmdReadAgreementParameters, false, true, 0xFF, kParameterBlockSize},
    {kCmdGenerateSigningKey, true, true, kSigningChunkMask, kParameterBlockSize},
    {kCmdGenerateAgreementKey, false, true, kOtherChunkMask, kParameterBlockSize},
    {kCmdWriteSigningKey, true, true, kOtherChunkMask, kParameterBlockSize + kSigningPrivateKeySize},
    {kCmdWriteAgreementKey, false, true, kOtherChunkMask, kParameterBlockSize + kPrivateKeySize},
    {kCmdEraseSigningKey, true, false, 0, 0},
    {kCmdEraseAgreementKey, false, false, 0, 0},
};

const KeyValue& ValueOf(uint8_t command) {
  for (const KeyValue& value : kKeyValues) {
    if (value.command == command) return value;
  }
  return kKeyValues[0];  // the command table routes only these codes here
}

KeyPair& PairOf(TokenCore& core, bool signing) {
  return signing ? core.persistent.signingKey : core.persistent.agreementKey;
}

void Journal(TokenCore& core, uint8_t operation, uint16_t detail) {
  JournalEntry entry;
  entry.operation = operation;
  entry.detail = detail;
  AppendJournal(core.persistent.journal, entry);
  core.persistentChanged = true;
}

// Takes one chunk of a write; true once the whole value is in.
bool TakeChunk(TokenCore& core, const Request& request, const KeyValue& value, Reply& reply) {
  KeyTransfer& transfer = core.keyTransfer;
  const size_t chunk = request.parameter & value.chunkMask;
  const uint8_t option = static_cast<uint8_t>(request.parameter & ~value.chunkMask);
  const size_t payload = request.layout.dataSize;
  const size_t offset = chunk * payload;
  const bool follows = chunk == 0 || (transfer.command == value.command && transfer.option == option &&
                                      chunk <= transfer.received);
  if (offset >= value.size || !follows) {
    reply.status = kStatusInvalidParameter;
    return false;
  }
  if (chunk == 0) {
    transfer.Reset();
    transfer.command = value.command;
    transfer.option = option;
  }
  std::memcpy(transfer.bytes + offset, request.data, std::min(payload, value.size - offset));
  transfer.received = chunk + 1;
  return offset + payload >= value.size;
}

// The curve the received block names, for this key; 34 when there is none.
bool CurveFor(const uint8_t* block, bool signing, size_t& curve, Reply& reply) {
  if (RecogniseParameterBlock(block, curve) && (!signing || curve < kStandardCurveCount)) return true;
  reply.status = kStatusCurveNotSupported;
  return false;
}

// Installs a pair made from the private key with the block as received; a
// key that cannot be made leaves the old pair.
bool Install(KeyPair& pair, size_t curve, const uint8_t* block, const uint8_t* privateKey, size_t size) {
  KeyPair made;
  if (!MakeKeyPair(curve, privateKey, size, made)) return false;
  made.parameters.assign(block, block + kParameterBlockSize);
  std::swap(pair, made);
  EraseKeyPair(made);
  return true;
}

void Generate(TokenCore& core, const KeyValue& value, uint8_t option, const uint8_t* block, Reply& reply) {
  size_t curve = 0;
  if (!CurveFor(block, value.signing, curve, reply)) return;
  uint8_t privateKey[kPrivateKeySize];
  bool ok = Dstu4145NewPrivateKey(curve, privateKey);
  if (ok && value.signing && (option & kOptionToKeyMaterial) != 0) {
    std::memcpy(core.crypto.keyMaterial, privateKey, sizeof core.crypto.keyMaterial);
  } else if (ok) {
    ok = Install(PairOf(core, value.signing), curve, block, privateKey, sizeof privateKey);
    const bool both = value.signing && (option & kOptionWithAgreementKey) != 0;
    if (ok && both) ok = Install(PairOf(core, false), curve, block, privateKey, sizeof privateKey);
    if (ok) {
      Journal(core, kJournalKeysGenerated,
              both ? kJournalSigningKey | kJournalAgreementKey
                   : value.signing ? kJournalSigningKey : kJournalAgreementKey);
    }
  }
  SecureWipe(privateKey, sizeof privateKey);
  if (!ok) reply.status = kStatusInvalidRequest;
}

void Write(TokenCore& core, const KeyValue& value, const uint8_t* bytes, Reply& reply) {
  size_t curve = 0;
  if (!CurveFor(bytes, value.signing, curve, reply)) return;
  if (!Install(PairOf(core, value.signing), curve, bytes, bytes + kParameterBlockSize,
               value.size - kParameterBlockSize)) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  Journal(core, kJournalKeysWritten, value.signing ? kJournalSigningKey : kJournalAgreementKey);
}

}  // namespace

KeyTransfer::~KeyTransfer() { Reset(); }

void KeyTransfer::Reset() {
  SecureWipe(bytes, sizeof bytes);
  command = 0;
  option = 0;
  received = 0;
}

void HandleReadKeyValue(TokenCore& core, const Request& request, Reply& reply) {
  reply.level = core.sessionOpen ? kLevelSealed : kLevelNone;
  const KeyValue& value = ValueOf(request.command);
  const KeyPair& pair = PairOf(core, value.signing);
  const size_t offset = request.parameter * request.layout.dataSize;
  if (!pair.present) {
    reply.status = kStatusKeyAbsent;
  } else if (offset >= value.size) {
    reply.status = kStatusInvalidParameter;
  } else {
    const std::vector<uint8_t>& bytes = value.parameters ? pair.parameters : pair.publicKey;
    std::memcpy(reply.data, bytes.data() + offset, std::min(request.layout.dataSize, value.size - offset));
  }
}

void HandleKeyWrite(TokenCore& core, const Request& request, Reply& reply) {
  if (!SealedInSession(core, request, reply)) return;
  const KeyValue& value = ValueOf(request.command);
  if (!TakeChunk(core, request, value, reply)) return;
  KeyTransfer& transfer = core.keyTransfer;
  if (!Dstu4145Available()) {
    reply.status = kStatusInvalidRequest;
  } else if (value.command == kCmdGenerateSigningKey || value.command == kCmdGenerateAgreementKey) {
    Generate(core, value, transfer.option, transfer.bytes, reply);
  } else {
    Write(core, value, transfer.bytes, reply);
  }
  transfer.Reset();
}

void HandleEraseKey(TokenCore& core, const Request& request, Reply& reply) {
  if (!SealedInSession(core, request, reply)) return;
  const KeyValue& value = ValueOf(request.command);
  EraseKeyPair(PairOf(core, value.signing));
  Journal(core, kJournalKeysDestroyed, value.signing ? kJournalSigningKey : kJournalAgreementKey);
}

}  // namespace token_emulator
