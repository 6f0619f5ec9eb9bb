#include "tools/token-emulator/token_crypto.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "crypto/kupyna/kupyna.h"
#include "tools/token-emulator/token_commands.h"
#include "tools/token-emulator/token_dstu4145.h"

namespace token_emulator {
namespace {

constexpr uint8_t kStatusNoValue = 27;

constexpr uint8_t kOptionSequence = 0x80;  // units chained, closed by a result
constexpr uint8_t kAgreementTransform64 = 0xC0;
constexpr uint8_t kChunkMask = 0x3F;
constexpr uint8_t kUnitCountMask = 0x3F;
constexpr size_t kSignatureSize = 144;

CryptoState& Crypto(TokenCore& core) { return core.crypto; }

// The common gate of the protected crypto commands.
bool InSession(const TokenCore& core, Reply& reply) {
  reply.level = kLevelSealed;
  if (core.sessionOpen) return true;
  reply.status = kStatusNotAuthenticated;
  return false;
}

void StartSequence(CryptoState& crypto, size_t unitSize) {
  crypto.unitSize = unitSize;
  crypto.sequenceStarted = false;
  std::memset(crypto.iv, 0, sizeof crypto.iv);
  std::memcpy(crypto.chain, crypto.iv, sizeof crypto.chain);
  SecureWipe(crypto.sequencePlain.data(), crypto.sequencePlain.size());
  crypto.sequencePlain.clear();
}

void KeyGost(const CryptoState& crypto, Gost28147Context& cipher) {
  std::memset(&cipher, 0, sizeof cipher);
  Gost28147SetParam(&cipher, crypto.dkeLoaded[1] ? crypto.dke[1] : DefaultDKE,
                    kGost28147ParamDke);
  Gost28147SetParam(&cipher, crypto.transformKey, kGost28147ParamKey);
}

KalynaContext* KeyKalyna(const CryptoState& crypto) {
  KalynaContext* cipher = KalynaNew();
  const uint32_t bits = 256;
  if (cipher != nullptr &&
      (KalynaSetParam(cipher, &bits, kKalynaParamBlockBits) != 1 ||
       KalynaSetParam(cipher, &bits, kKalynaParamKeyBits) != 1 ||
       KalynaSetParam(cipher, crypto.transformKey, kKalynaParamKey) != 1)) {
    KalynaFree(cipher);
    cipher = nullptr;
  }
  return cipher;
}

// Which units a sequence works in, from its first transform.
size_t UnitSizeOf(const Request& request, size_t count) {
  if (count >= 3) return 8;
  if ((request.parameter & kOptionSequence) == 0) {
    for (size_t i = 8 * count; i < request.layout.dataSize; ++i) {
      if (request.data[i] != 0) return 32;
    }
    return 8;
  }
  return 32;
}

void Transform8(CryptoState& crypto, const uint8_t option, bool decipher, uint8_t* units,
                size_t count) {
  Gost28147Context cipher;
  KeyGost(crypto, cipher);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* unit = units + 8 * i;
    if ((option & kOptionSequence) == 0) {
      Gost28147EncryptEcb(unit, 1, &cipher);
      continue;
    }
    if (decipher) {
      uint8_t next[8];
      std::memcpy(next, unit, 8);
      Gost28147DecryptEcb(unit, 1, &cipher);
      for (size_t k = 0; k < 8; ++k) unit[k] ^= crypto.chain[k];
      std::memcpy(crypto.chain, next, 8);
      crypto.sequencePlain.insert(crypto.sequencePlain.end(), unit, unit + 8);
    } else {
      crypto.sequencePlain.insert(crypto.sequencePlain.end(), unit, unit + 8);
      for (size_t k = 0; k < 8; ++k) unit[k] ^= crypto.chain[k];
      Gost28147EncryptEcb(unit, 1, &cipher);
      std::memcpy(crypto.chain, unit, 8);
    }
  }
  SecureWipe(&cipher, sizeof cipher);
}

bool Transform32(CryptoState& crypto, uint8_t option, uint8_t* units, size_t count) {
  KalynaContext* cipher = KeyKalyna(crypto);
  if (cipher == nullptr) return false;
  if ((option & kOptionSequence) != 0) {
    crypto.sequencePlain.insert(crypto.sequencePlain.end(), units, units + 32 * count);
  }
  const bool ok = KalynaEncryptEcb(units, static_cast<uint32_t>(count), cipher) == 1;
  KalynaFree(cipher);
  return ok;
}

void TransformRequest(TokenCore& core, const Request& request, Reply& reply, bool sealed) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  if (!crypto.keySet) {
    reply.status = kStatusKeyAbsent;
    return;
  }
  const size_t count = request.parameter & kUnitCountMask;
  if (crypto.unitSize == 0) crypto.unitSize = sealed ? 8 : UnitSizeOf(request, count);
  crypto.sequenceStarted = true;
  const size_t bytes = count * crypto.unitSize;
  if (count == 0 || bytes > request.layout.dataSize || (sealed && crypto.unitSize != 8) ||
      crypto.sequencePlain.size() + bytes > kMaxSequenceBytes) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  std::memcpy(reply.data, request.data, bytes);
  if (crypto.unitSize == 8) {
    Transform8(crypto, request.parameter, sealed, reply.data, count);
  } else if (!Transform32(crypto, request.parameter, reply.data, count)) {
    reply.status = kStatusInvalidRequest;
  }
}

}  // namespace

CryptoState::CryptoState() : random(std::random_device{}()) {
  RandomBytes(*this, keyMaterial, sizeof keyMaterial);
}

void ConfigureCrypto(CryptoState& crypto, const CryptoConfig& config) {
  crypto.config = config;
  if (config.keyMaterial.size() == sizeof crypto.keyMaterial) {
    std::memcpy(crypto.keyMaterial, config.keyMaterial.data(), sizeof crypto.keyMaterial);
  }
}

CryptoState::~CryptoState() {
  SecureWipe(config.signingKey.data(), config.signingKey.size());
  SecureWipe(config.agreementKey.data(), config.agreementKey.size());
  SecureWipe(storedValues, sizeof storedValues);
  SecureWipe(transformKey, sizeof transformKey);
  SecureWipe(keyMaterial, sizeof keyMaterial);
  SecureWipe(sequencePlain.data(), sequencePlain.size());
}

std::vector<uint8_t> SampleSigningKey(uint32_t serial) {
  std::vector<uint8_t> key(20);
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>((serial >> (8 * (i % 4))) ^ (0x5A + 17 * i));
  }
  key[key.size() - 1] |= 0x01;  // never 0
  return key;
}

void RandomBytes(CryptoState& crypto, uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(crypto.random() >> 56);
}

void HandleGetRandom(TokenCore& core, const Request& request, Reply& reply) {
  CryptoState& crypto = Crypto(core);
  reply.level = core.sessionOpen ? kLevelSealed : kLevelNone;
  const size_t count = std::min<size_t>(crypto.config.sampleSize, request.layout.dataSize - 1);
  const unsigned index = crypto.samplesSent++;
  if (index < crypto.config.emptySamples) {
    reply.data[0] = 0;
    return;
  }
  const bool repeat = index > crypto.config.emptySamples &&
                      index <= crypto.config.emptySamples + crypto.config.repeatedSamples &&
                      crypto.lastSample.size() == count;
  if (!repeat) {
    crypto.lastSample.resize(count);
    RandomBytes(crypto, crypto.lastSample.data(), count);
  }
  reply.data[0] = static_cast<uint8_t>(count);
  std::copy(crypto.lastSample.begin(), crypto.lastSample.end(), reply.data + 1);
}

void HandleGenerateValue(TokenCore& core, const Request&, Reply& reply) {
  if (!InSession(core, reply)) return;
  RandomBytes(Crypto(core), reply.data, kStoredValueSize);
}

void HandleStoreValue(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  const size_t number = request.parameter & 0x7F;
  std::memcpy(crypto.storedValues[number], request.data, kStoredValueSize);
  crypto.stored[number] = true;
}

void HandleReadStoredValue(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  const size_t number = request.parameter & 0x7F;
  if (!crypto.stored[number]) {
    reply.status = kStatusNoValue;
    return;
  }
  std::memcpy(reply.data, crypto.storedValues[number], kStoredValueSize);
}

void HandleSetDke(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  const size_t selector = request.parameter >> 3;
  const size_t chunk = request.parameter & 7;
  if (request.layout.size != kGostBlock.size) {
    reply.status = kStatusInvalidRequest;
    return;
  }
  if (selector < 1 || selector > 3 || chunk > 1) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  const size_t offset = chunk * request.layout.dataSize;
  const size_t size = std::min(request.layout.dataSize, sizeof crypto.dke[0] - offset);
  std::memcpy(crypto.dke[selector - 1] + offset, request.data, size);
  // A table counts once its last chunk is in.
  crypto.dkeLoaded[selector - 1] = chunk == 1;
}

void HandleReadKeyMaterial(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  const CryptoState& crypto = Crypto(core);
  const size_t offset = request.parameter * request.layout.dataSize;
  if (offset >= sizeof crypto.keyMaterial) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  std::memcpy(reply.data, crypto.keyMaterial + offset,
              std::min(request.layout.dataSize, sizeof crypto.keyMaterial - offset));
}

void HandleSetKeyBlock(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  std::memcpy(crypto.transformKey, request.data, sizeof crypto.transformKey);
  crypto.keySet = true;
  StartSequence(crypto, 0);
}

void HandleSetIv(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  if (crypto.unitSize == 0) crypto.unitSize = 8;
  std::memcpy(crypto.iv, request.data, sizeof crypto.iv);
  std::memcpy(crypto.chain, crypto.iv, sizeof crypto.chain);
}

void HandleTransform(TokenCore& core, const Request& request, Reply& reply) {
  TransformRequest(core, request, reply, false);
}

void HandleTransformSealed(TokenCore& core, const Request& request, Reply& reply) {
  TransformRequest(core, request, reply, true);
}

void HandleGetTransformResult(TokenCore& core, const Request&, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  if (!crypto.keySet) {
    reply.status = kStatusKeyAbsent;
    return;
  }
  const std::vector<uint8_t>& plain = crypto.sequencePlain;
  bool ok = true;
  if (crypto.unitSize == 32) {
    KalynaContext* cipher = KeyKalyna(crypto);
    const uint32_t bits = 256;
    ok = cipher != nullptr && KalynaMac(plain.data(), 8 * plain.size(), cipher) == 1 &&
         KalynaSetParam(cipher, &bits, kKalynaParamMacBits) == 1 &&
         KalynaGetParam(cipher, reply.data, kKalynaParamMac) == 1;
    KalynaFree(cipher);
  } else {
    Gost28147Context cipher;
    KeyGost(crypto, cipher);
    ok = Gost28147Mac(plain.data(), static_cast<uint32_t>(plain.size()), &cipher) == 1 &&
         Gost28147GetParam(&cipher, reply.data, kGost28147ParamMac) == 1;
    SecureWipe(&cipher, sizeof cipher);
  }
  if (!ok) reply.status = kStatusInvalidRequest;
  StartSequence(crypto, crypto.unitSize);
}

void HandleSign(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  const size_t chunk = request.parameter & kChunkMask;
  const size_t offset = chunk * request.layout.dataSize;
  if (offset >= kSignatureSize) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  const KeyPair& key = core.persistent.signingKey;
  if (!key.present) {
    reply.status = kStatusKeyAbsent;
    return;
  }
  // Every chunk carries the same hash: one signature, served in pieces.
  if (chunk == 0) {
    crypto.signatureReady =
        Dstu4145Sign(key.curve, key.privateKey.data(), key.privateKey.size(), request.data, crypto.signature);
  }
  if (!crypto.signatureReady) {
    reply.status = kStatusInvalidRequest;
    return;
  }
  std::memcpy(reply.data, crypto.signature + offset,
              std::min(request.layout.dataSize, kSignatureSize - offset));
}

void HandleKeyAgreement(TokenCore& core, const Request& request, Reply& reply) {
  if (!InSession(core, reply)) return;
  CryptoState& crypto = Crypto(core);
  const size_t chunk = request.parameter & kChunkMask;
  const size_t offset = chunk * request.layout.dataSize;
  // Chunks come in order; a busy token may see the last one again.
  if (offset >= kAgreementMessageSize || chunk > crypto.messageChunks) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  const size_t size = std::min(request.layout.dataSize, kAgreementMessageSize - offset);
  std::memcpy(crypto.message + offset, request.data, size);
  crypto.messageChunks = chunk + 1;
  if (offset + size < kAgreementMessageSize) return;
  crypto.messageChunks = 0;

  const uint8_t keyingLength = crypto.message[kDstuPublicKeySize];
  const KeyPair& key = core.persistent.agreementKey;
  if (!key.present) {
    reply.status = kStatusKeyAbsent;
    return;
  }
  if (keyingLength > kAgreementMessageSize - kDstuPublicKeySize - 1) {
    reply.status = kStatusInvalidParameter;
    return;
  }
  uint8_t shared[kDstuScalarSize];
  KupynaContext* hash = KupynaNew();
  const uint32_t bits = 256;
  const bool ok = hash != nullptr &&
                  Dstu4145SharedX(key.curve, key.privateKey.data(), key.privateKey.size(), crypto.message,
                                  shared) &&
                  KupynaSetParam(hash, &bits, kKupynaParamHashBits) == 1 &&
                  KupynaUpdate(shared, 8 * sizeof shared, 0, hash) == 1 &&
                  KupynaUpdate(crypto.message + kDstuPublicKeySize + 1, 8u * keyingLength, 0,
                               hash) == 1 &&
                  KupynaFinal(hash) == 1 &&
                  KupynaGetParam(hash, crypto.transformKey, kKupynaParamValue) == 1;
  KupynaFree(hash);
  SecureWipe(shared, sizeof shared);
  SecureWipe(crypto.message, sizeof crypto.message);
  if (!ok) {
    crypto.keySet = false;
    reply.status = kStatusInvalidRequest;
    return;
  }
  crypto.keySet = true;
  StartSequence(crypto, (request.parameter & 0xC0) == kAgreementTransform64 ? 8 : 0);
}

}  // namespace token_emulator
