#include "transport/cache/key_pairs.h"

#include "common/secure_wipe.h"
#include "transport/cache/cache_locks.h"
#include "transport/cache/key_cache.h"
#include "transport/commands/key_pair_writes.h"
#include "transport/commands/token_key_material.h"
#include "transport/protocol/version_gates.h"

namespace {

struct KeyPairOperations {
  TokenStatus (*eraseCommand)(TokenConnection*);
  TokenStatus (*recordAbsent)(TokenConnection*);
  TokenStatus (*invalidate)(TokenConnection*);
  TokenStatus (*invalidateParameters)(TokenConnection*);
  TokenStatus (*invalidatePublicKey)(TokenConnection*);
  TokenStatus (*cachedParameters)(TokenConnection*, uint8_t*);
  TokenStatus (*cachedPublicKey)(TokenConnection*, uint8_t*);
};

constexpr KeyPairOperations kSigning = {EraseSigningKeyCommand,     RecordSigningKeyAbsent,
                                        InvalidateSigningKey,       InvalidateSigningParameters,
                                        InvalidateSigningPublicKey, CachedSigningParameters,
                                        CachedSigningPublicKey};

constexpr KeyPairOperations kAgreement = {
    EraseAgreementKeyCommand,      RecordAgreementKeyAbsent,     InvalidateAgreementKey,
    InvalidateAgreementParameters, InvalidateAgreementPublicKey, CachedAgreementParameters,
    CachedAgreementPublicKey};

TokenStatus EraseKey(TokenConnection* connection, const KeyPairOperations& pair) {
  if (connection == nullptr || connection->serial == 0) return kStatusInternalFailure;
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeReader();
  if (status != kStatusSuccess) return status;
  status = pair.eraseCommand(connection);
  if (status != kStatusSuccess) {
    pair.invalidate(connection);
    return status;
  }
  return pair.recordAbsent(connection);
}

// The pair's entries read afresh from the token.
TokenStatus Refresh(TokenConnection* connection, const KeyPairOperations& pair) {
  TokenStatus status = pair.invalidateParameters(connection);
  if (status == kStatusSuccess) status = pair.invalidatePublicKey(connection);
  if (status == kStatusSuccess) status = pair.cachedParameters(connection, nullptr);
  if (status == kStatusSuccess) status = pair.cachedPublicKey(connection, nullptr);
  return status;
}

TokenStatus GenerateSigningOlder(TokenConnection* connection, const uint8_t* block,
                                 uint8_t option) {
  TokenStatus status =
      WriteSigningParameters(connection, block, option | kGenerateReadableMaterial);
  if (status != kStatusSuccess) return status;
  // The material followed by 8 zero bytes is also the agreement key's value.
  uint8_t material[kAgreementPublicKeySize] = {};
  static_assert(kSealedMaterialSize + 8 == sizeof(material));
  status = AsStatus(ReadSealed64(connection, material));
  if (status == kStatusSuccess) status = EraseSigningKey(connection);
  if (status == kStatusSuccess) status = WriteParametersWithKey64(connection, block, material, 0);
  if (status == kStatusSuccess) status = WriteParametersWithKey72(connection, block, material, 0);
  SecureWipe(material, sizeof(material));
  return status;
}

TokenStatus GenerateSigningLocked(TokenConnection* connection, const uint8_t* block,
                                  uint8_t option) {
  const bool withAgreement = (option & kGenerateWithAgreementKey) != 0;
  const TokenStatus status = withAgreement && UsesOlderSigningKeyGeneration(connection->version)
                                 ? GenerateSigningOlder(connection, block, option)
                                 : WriteSigningParameters(connection, block, option);
  if (withAgreement) InvalidateAgreementKey(connection);
  if (status != kStatusSuccess) {
    InvalidateSigningKey(connection);
    return status;
  }
  return Refresh(connection, kSigning);
}

}  // namespace

TokenStatus EraseSigningKey(TokenConnection* connection) { return EraseKey(connection, kSigning); }

TokenStatus EraseAgreementKey(TokenConnection* connection) {
  return EraseKey(connection, kAgreement);
}

TokenStatus DeleteSigningKey(TokenConnection* connection) { return EraseSigningKey(connection); }

TokenStatus DeleteAgreementKey(TokenConnection* connection) {
  return EraseAgreementKey(connection);
}

TokenStatus GenerateSigningKeys(TokenConnection* connection,
                                const uint8_t block[kParameterBlockSize], uint8_t option) {
  CacheLocks locks(connection);
  const TokenStatus status = locks.TakeReader();
  if (status != kStatusSuccess) return status;
  return GenerateSigningLocked(connection, block, option);
}

TokenStatus GenerateAgreementKeys(TokenConnection* connection,
                                  const uint8_t block[kParameterBlockSize], uint8_t option) {
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeReader();
  if (status != kStatusSuccess) return status;
  status = WriteAgreementParameters(connection, block, option);
  if (status != kStatusSuccess) {
    InvalidateAgreementKey(connection);
    return status;
  }
  return Refresh(connection, kAgreement);
}
