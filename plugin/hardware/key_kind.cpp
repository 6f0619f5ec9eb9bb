#include "plugin/hardware/key_kind.h"

#include <cstring>

#include "plugin/hardware/step_recovery.h"
#include "transport/cache/key_cache.h"
#include "transport/commands/key_pair_reads.h"

namespace {

TokenStatus QuerySigning(TokenConnection* connection, uint8_t* destination) {
  return QuerySigningPublicKey(connection, destination);
}

TokenStatus QueryAgreement(TokenConnection* connection, uint8_t* destination) {
  return QueryAgreementPublicKey(connection, destination);
}

}  // namespace

const KeyKind kSigningKeyKind = {kSigningPublicKeySize, QuerySigning, ReadSigningParametersPart,
                                 CachedSigningParameters, "signing key"};
const KeyKind kAgreementKeyKind = {kAgreementPublicKeySize, QueryAgreement,
                                   ReadAgreementParametersPart, CachedAgreementParameters,
                                   "agreement key"};

TokenStatus ReadHostPublicKey(TokenConnection* connection, const KeyKind& kind,
                              uint8_t scratch[kHostPublicKeySize]) {
  std::memset(scratch, 0, kHostPublicKeySize);
  return WithRecovery(connection, [&] { return kind.queryPublicKey(connection, scratch); });
}

void DeliverPublicKey(const KeyKind& kind, const uint8_t scratch[kHostPublicKeySize], uint32_t m,
                      uint8_t publicKey[kHostPublicKeySize]) {
  std::memcpy(publicKey, scratch, kind.publicKeySize);
  const uint64_t used = (uint64_t{m} + 7) / 8;
  if (used < kHostPublicKeySize) {
    std::memset(publicKey + used, 0, kHostPublicKeySize - static_cast<uint32_t>(used));
  }
}
