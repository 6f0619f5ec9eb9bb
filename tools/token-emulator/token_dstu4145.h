// The token's DSTU 4145-2002 keys, signatures and key agreement over one of
// its curves (token_curves.h, by index).
//
// Wire forms, the token's own:
// - private key: an integer 1 <= d < n, little-endian, up to 72 bytes;
// - public key Q = -dG, 72 bytes: the compressed point of the standard (x
//   with bit 0 replaced by the trace of y/x), little-endian, zero-padded;
// - signature, 144 bytes: r then s, 72 bytes each, little-endian;
// - the hash is read as a little-endian integer and cut to m bits (0 becomes
//   1), the standard's field element of a hash;
// - agreement: the x coordinate of d * Q_peer, 72 bytes little-endian. With
//   Q = -dG both sides reach the same point.
//
// Built on OpenSSL's binary-field curves, so only where OpenSSL is (not in
// the Windows build): elsewhere Dstu4145Available() is false and every call
// fails.
#pragma once

#include <cstddef>
#include <cstdint>

namespace token_emulator {

inline constexpr size_t kDstuScalarSize = 72;
inline constexpr size_t kDstuPublicKeySize = 72;
inline constexpr size_t kDstuSignatureSize = 144;
inline constexpr size_t kDstuHashSize = 32;

bool Dstu4145Available();

// A fresh private key 1 <= d < n, little-endian, zero-padded to 72 bytes.
bool Dstu4145NewPrivateKey(size_t curve, uint8_t privateKey[kDstuScalarSize]);
// The curve's base point in the compressed form of the standard.
bool Dstu4145CompressedBase(size_t curve, uint8_t base[kDstuPublicKeySize]);
bool Dstu4145PublicKey(size_t curve, const uint8_t* privateKey, size_t privateSize,
                       uint8_t publicKey[kDstuPublicKeySize]);
bool Dstu4145Sign(size_t curve, const uint8_t* privateKey, size_t privateSize,
                  const uint8_t hash[kDstuHashSize], uint8_t signature[kDstuSignatureSize]);
bool Dstu4145Verify(size_t curve, const uint8_t publicKey[kDstuPublicKeySize],
                    const uint8_t hash[kDstuHashSize], const uint8_t signature[kDstuSignatureSize]);
bool Dstu4145SharedX(size_t curve, const uint8_t* privateKey, size_t privateSize,
                     const uint8_t peerPublicKey[kDstuPublicKeySize],
                     uint8_t sharedX[kDstuScalarSize]);

}  // namespace token_emulator
