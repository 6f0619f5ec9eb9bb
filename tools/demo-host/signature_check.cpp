// The check is the DSTU 4145 verifier of tools/dstu4145-check over OpenSSL,
// which shares nothing with the plug-in or the token emulator.
#include "tools/demo-host/signature_check.h"

#if defined(VX_DEMO_HOST_VERIFIER)

#include "tools/dstu4145-check/dstu4145_verifier.h"

bool SignatureCheckAvailable() { return true; }

bool SignatureVerifies(const CurveParameters& curve, const CurveBasePoint& point,
                       const uint8_t publicKey[kHostPublicKeySize],
                       const uint8_t hash[kHostHashSize],
                       const uint8_t signature[kHostSignatureSize]) {
  const dstu4145_check::Verifier verifier(curve, point);
  return verifier.ready() && verifier.Verify(publicKey, hash, signature);
}

#else  // no binary-field arithmetic in this build

bool SignatureCheckAvailable() { return false; }

bool SignatureVerifies(const CurveParameters&, const CurveBasePoint&, const uint8_t*,
                       const uint8_t*, const uint8_t*) {
  return false;
}

#endif
