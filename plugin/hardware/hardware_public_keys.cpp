// The token keys' domain parameters and public keys: the first chunk of the
// parameter block, recognised as a standard curve when it can be, and the
// rest only when it must be read.
#include <cstring>

#include "containers/parameters/csp_parameters.h"
#include "plugin/hardware/device_lock_hold.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/key_kind.h"
#include "plugin/hardware/parameter_block_packing.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/protocol/secure_block.h"
#include "transport/reporting/trace_data.h"

namespace {

constexpr uint32_t kPolynomialBasis = 1;
constexpr uint32_t kWholeRest = 0;

// True when a standard polynomial-basis curve begins as the block's first
// chunk does.
bool StandardCurveBegins(const uint8_t wire[kParameterBlockSize], size_t chunkSize) {
  CSPParameters parameters;
  for (uint32_t index = 0;; ++index) {
    CurveParameters curve;
    CurveBasePoint point;
    std::memset(&curve, 0, sizeof curve);
    std::memset(&point, 0, sizeof point);
    if (parameters.GetStandardCurve(kPolynomialBasis, index, &curve, &point) != 1) return false;
    uint8_t standard[kParameterBlockSize];
    EncodeParameterBlock(PackParameterBlock(&curve, &point), standard);
    if (std::memcmp(standard, wire, chunkSize) == 0) return true;
  }
}

// The whole block of the token's key. The first chunk is read; when a
// standard curve begins the same way, the rest is taken from the key cache
// (no exchange once it is loaded), provided the cached block begins as the
// token's does; otherwise, or when the cache fails, the rest is read. The
// standard curve only tells whether the cache may serve: its block is never
// put in place of the token's, so a token whose block departs from it past
// the first chunk is reported as it is.
TokenStatus ReadKeyParameters(TokenConnection* connection, const KeyKind& kind,
                              uint8_t wire[kParameterBlockSize]) {
  std::memset(wire, 0, kParameterBlockSize);
  const size_t chunkSize = SecureBlockDataSize(connection->flags);
  TokenStatus status =
      WithRecovery(connection, [&] { return kind.readParametersPart(connection, 0, 1, wire); });
  if (status != kStatusSuccess) return status;
  if (StandardCurveBegins(wire, chunkSize)) {
    uint8_t cached[kParameterBlockSize];
    if (kind.cachedParameters(connection, cached) == kStatusSuccess &&
        std::memcmp(cached, wire, chunkSize) == 0) {
      std::memcpy(wire, cached, kParameterBlockSize);
      return kStatusSuccess;
    }
  }
  return WithRecovery(connection,
                      [&] { return kind.readParametersPart(connection, 1, kWholeRest, wire); });
}

int GetPublicKey(const std::shared_ptr<ConnectionCell>& cell, const KeyKind& kind,
                 CurveParameters* curve, CurveBasePoint* point, uint8_t* publicKey) {
  if (curve == nullptr || publicKey == nullptr) return 0;
  const ConnectionHold hold(cell);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  uint8_t wire[kParameterBlockSize];
  const TokenStatus read = ReadKeyParameters(connection, kind, wire);
  if (read != kStatusSuccess) {
    TraceData(kind.traceLabel, &read, sizeof read);
    return 0;
  }
  const ParameterBlock block = DecodeParameterBlock(wire);
  if (curve->m == 0) {
    UnpackParameterBlock(block, curve, point);
  } else if (!ParameterBlockEquals(curve, point, block)) {
    return 0;
  }
  uint8_t scratch[kHostPublicKeySize];
  const TokenStatus status = ReadHostPublicKey(connection, kind, scratch);
  TraceData(kind.traceLabel, &status, sizeof status);
  if (status != kStatusSuccess) return 0;
  DeliverPublicKey(kind, scratch, curve->m, publicKey);
  return 1;
}

}  // namespace

int CSPHardwareImplementationVTokNerit1C::GetSignaturePublicKey(CurveParameters* curve,
                                                                CurveBasePoint* point,
                                                                uint8_t* publicKey) {
  return GetPublicKey(cell_, kSigningKeyKind, curve, point, publicKey);
}

int CSPHardwareImplementationVTokNerit1C::GetKeyAgreementPublicKey(CurveParameters* curve,
                                                                   CurveBasePoint* point,
                                                                   uint8_t* publicKey) {
  return GetPublicKey(cell_, kAgreementKeyKind, curve, point, publicKey);
}
