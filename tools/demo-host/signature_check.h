// The demo host's own check of a signature, from what the device object
// hands a host: the curve and base-point records of the token's key, its
// public key, the hash and the signature. Where the build has no
// binary-field arithmetic (Windows), nothing is checked.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

inline constexpr uint32_t kHostPublicKeySize = 76;
inline constexpr uint32_t kHostHashSize = 32;
inline constexpr uint32_t kHostSignatureSize = 144;

bool SignatureCheckAvailable();

bool SignatureVerifies(const CurveParameters& curve, const CurveBasePoint& point,
                       const uint8_t publicKey[kHostPublicKeySize],
                       const uint8_t hash[kHostHashSize],
                       const uint8_t signature[kHostSignatureSize]);
