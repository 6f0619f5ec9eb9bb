// A key pair as the token keeps it (signing or key agreement), and the
// parameter block that names its curve on the wire.
//
// ParameterBlock, 240 bytes, little-endian: m (u32 at 0), k1, k2, k3 (u32 at
// 4, 8, 12; k2 = k3 = 0 for a trinomial), A (u32 at 16), cofactor (u32 at
// 20), B (72 bytes at 24), n (72 bytes at 96), the base point in compressed
// form (72 bytes at 168). The token recognises a block by every field but
// the cofactor (it knows its curves' cofactors) and keeps the block it was
// sent byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace token_emulator {

inline constexpr size_t kParameterBlockSize = 240;
inline constexpr size_t kBlockDegreeOffset = 0;
inline constexpr size_t kBlockExponentsOffset = 4;
inline constexpr size_t kBlockAOffset = 16;
inline constexpr size_t kBlockCofactorOffset = 20;
inline constexpr size_t kBlockBOffset = 24;
inline constexpr size_t kBlockOrderOffset = 96;
inline constexpr size_t kBlockPointOffset = 168;
inline constexpr size_t kBlockNumberSize = 72;
static_assert(kBlockBOffset + kBlockNumberSize == kBlockOrderOffset);
static_assert(kBlockOrderOffset + kBlockNumberSize == kBlockPointOffset);
static_assert(kBlockPointOffset + kBlockNumberSize == kParameterBlockSize);

// Public keys on the wire: the compressed point, cut to the key's size.
inline constexpr size_t kSigningPublicKeySize = 64;
inline constexpr size_t kAgreementPublicKeySize = 72;
// Private keys as the token keeps them: little-endian, zero-padded.
inline constexpr size_t kPrivateKeySize = 72;

struct KeyPair {
  bool present = false;
  uint8_t curve = 0;  // token_curves.h index
  std::vector<uint8_t> parameters;  // kParameterBlockSize bytes, as received
  std::vector<uint8_t> privateKey;  // kPrivateKeySize bytes
  std::vector<uint8_t> publicKey;   // kAgreementPublicKeySize bytes (signing reads the first 64)
};

// Wipes the key and marks it absent.
void EraseKeyPair(KeyPair& pair);

// The pair on a curve from a private key (at most kPrivateKeySize bytes,
// little-endian) with the curve's own parameter block; false when the key
// is out of range or the curve arithmetic is missing (`pair` is then absent).
bool MakeKeyPair(size_t curve, const uint8_t* privateKey, size_t size, KeyPair& pair);

// The pair a token is configured with: none for an empty key; otherwise the
// pair, or, when MakeKeyPair fails, the key alone (present, so that its
// commands fail as with a bad key instead of answering 26).
void ConfiguredKeyPair(size_t curve, const std::vector<uint8_t>& privateKey, KeyPair& pair);

// The parameter block of a token curve; false without the curve arithmetic.
bool CurveParameterBlock(size_t curve, uint8_t block[kParameterBlockSize]);

// The token curve a received block names, or false (not one of them).
bool RecogniseParameterBlock(const uint8_t block[kParameterBlockSize], size_t& curve);

// The state file's form of a pair: curve index, block, private key, public
// key, one after another; decoding fails on any other length or curve.
std::vector<uint8_t> EncodeKeyPair(const KeyPair& pair);
bool DecodeKeyPair(const std::vector<uint8_t>& bytes, KeyPair& pair);

}  // namespace token_emulator
