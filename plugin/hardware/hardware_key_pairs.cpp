// The key-pair operations of the hardware-crypto object: the capability
// queries, generation and the public key, and matching a key with the
// token's.
#include <cstring>

#include "plugin/hardware/device_lock_hold.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/key_kind.h"
#include "plugin/hardware/parameter_block_packing.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/cache/key_pairs.h"
#include "transport/commands/key_pair_writes.h"

namespace {

// The capability queries: a curve of m = 0 carries a code in the point's
// nBits; otherwise the limits below are the answer.
constexpr uint32_t kSmallCurveLimit = 163;
constexpr uint32_t kSigningOrderLimit = 510;
constexpr uint32_t kAgreementOrderLimit = 572;
constexpr uint32_t kQueryGenerateSeparately = 5;  // generateFlag := 1
constexpr uint32_t kQueryGenerateTogether = 6;    // generateFlag := 0
constexpr uint32_t kSigningOnlyQueries[] = {11, 17, 21};

bool IsSigningOnlyQuery(uint32_t code) {
  for (uint32_t known : kSigningOnlyQueries) {
    if (code == known) return true;
  }
  return false;
}

// A query by size: small curves take only orders below the limit.
int AnswerSizeQuery(const CurveParameters& curve, const CurveBasePoint& point, uint32_t orderLimit) {
  return curve.m < kSmallCurveLimit && point.nBits >= orderLimit ? 0 : 1;
}

// Reads the public key into the host's buffer.
int DeliverTokenPublicKey(TokenConnection* connection, const KeyKind& kind, uint32_t m,
                          uint8_t* publicKey) {
  uint8_t scratch[kHostPublicKeySize];
  if (ReadHostPublicKey(connection, kind, scratch) != kStatusSuccess) return 0;
  DeliverPublicKey(kind, scratch, m, publicKey);
  return 1;
}

using Generation = TokenStatus (*)(TokenConnection*, const uint8_t*, uint8_t);

TokenStatus Generate(TokenConnection* connection, Generation generation,
                     const CurveParameters* curve, const CurveBasePoint* point, uint8_t option) {
  const ParameterBlock block = PackParameterBlock(curve, point);
  uint8_t wire[kParameterBlockSize];
  EncodeParameterBlock(block, wire);
  return WithRecovery(connection, [&] { return generation(connection, wire, option); });
}

int MatchPublicKey(const std::shared_ptr<ConnectionCell>& cell, const KeyKind& kind,
                   const CurveParameters* curve, const uint8_t* publicKey) {
  if (curve == nullptr || publicKey == nullptr) return 0;
  const ConnectionHold hold(cell);
  if (hold.connection() == nullptr) return 0;
  uint8_t scratch[kHostPublicKeySize];
  {
    const DeviceLockHold lock(hold.connection());
    if (!lock.held()) return 0;
    if (ReadHostPublicKey(hold.connection(), kind, scratch) != kStatusSuccess) return 0;
  }
  // Whole bytes of the key only: the byte with the top bits of an m that is
  // not a multiple of 8 is not compared.
  uint64_t compared = uint64_t{curve->m} / 8;
  if (compared > kHostPublicKeySize) compared = kHostPublicKeySize;
  return std::memcmp(scratch, publicKey, static_cast<size_t>(compared)) == 0 ? 1 : 0;
}

}  // namespace

int CSPHardwareImplementationVTokNerit1C::CreateSigningKeyPair(CurveParameters* curve,
                                                               CurveBasePoint* point,
                                                               uint8_t* publicKey) {
  if (curve == nullptr) return 0;
  if (publicKey == nullptr) {
    if (point == nullptr) return 0;
    if (curve->m != 0) return AnswerSizeQuery(*curve, *point, kSigningOrderLimit);
    if (point->nBits == kQueryGenerateSeparately) generateFlag_.store(1, std::memory_order_relaxed);
    if (point->nBits == kQueryGenerateTogether) generateFlag_.store(0, std::memory_order_relaxed);
    return point->nBits == kQueryGenerateSeparately || point->nBits == kQueryGenerateTogether ||
                   IsSigningOnlyQuery(point->nBits)
               ? 1
               : 0;
  }
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  if (point != nullptr) {
    const uint8_t option = generateFlag() == 1 ? 0 : kGenerateWithAgreementKey;
    if (Generate(connection, GenerateSigningKeys, curve, point, option) != kStatusSuccess) return 0;
  }
  return DeliverTokenPublicKey(connection, kSigningKeyKind, curve->m, publicKey);
}

int CSPHardwareImplementationVTokNerit1C::CreateAgreementKeyPair(CurveParameters* curve,
                                                                 CurveBasePoint* point,
                                                                 uint8_t* publicKey) {
  if (curve == nullptr) return 0;
  if (publicKey == nullptr) {
    if (point == nullptr) return 0;
    if (curve->m != 0) return AnswerSizeQuery(*curve, *point, kAgreementOrderLimit);
    if (point->nBits == kQueryGenerateSeparately) {
      generateFlag_.store(1, std::memory_order_relaxed);
      return 1;
    }
    if (point->nBits == kQueryGenerateTogether) {
      generateFlag_.store(0, std::memory_order_relaxed);
      return 1;
    }
    return 0;
  }
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  // The signing generation made this key too.
  if (point != nullptr && generateFlag() == 0) return 1;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  if (point != nullptr &&
      Generate(connection, GenerateAgreementKeys, curve, point, kGenerateAgreementKey) !=
          kStatusSuccess) {
    return 0;
  }
  return DeliverTokenPublicKey(connection, kAgreementKeyKind, curve->m, publicKey);
}

int CSPHardwareImplementationVTokNerit1C::MatchSigningPublicKey(const CurveParameters* curve,
                                                                uintptr_t,
                                                                const uint8_t* publicKey) {
  return MatchPublicKey(cell_, kSigningKeyKind, curve, publicKey);
}

int CSPHardwareImplementationVTokNerit1C::MatchAgreementPublicKey(const CurveParameters* curve,
                                                                  uintptr_t,
                                                                  const uint8_t* publicKey) {
  return MatchPublicKey(cell_, kAgreementKeyKind, curve, publicKey);
}
