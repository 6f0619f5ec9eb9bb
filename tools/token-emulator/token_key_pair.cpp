#include "tools/token-emulator/token_key_pair.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "tools/token-emulator/token_curves.h"
#include "tools/token-emulator/token_dstu4145.h"

namespace token_emulator {
namespace {

constexpr size_t kEncodedSize = 1 + kParameterBlockSize + kPrivateKeySize + kAgreementPublicKeySize;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// A hexadecimal number (most significant digit first) as kBlockNumberSize
// little-endian bytes.
void NumberLittleEndian(const char* hex, uint8_t* out) {
  std::memset(out, 0, kBlockNumberSize);
  const size_t digits = std::strlen(hex);
  for (size_t i = 0; i < digits && i / 2 < kBlockNumberSize; ++i) {
    const int value = HexValue(hex[digits - 1 - i]);
    out[i / 2] = static_cast<uint8_t>(out[i / 2] | (i % 2 == 0 ? value : value << 4));
  }
}

void Wipe(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) SecureWipe(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace

void EraseKeyPair(KeyPair& pair) {
  Wipe(pair.privateKey);
  Wipe(pair.publicKey);
  pair.parameters.clear();
  pair.present = false;
  pair.curve = 0;
}

bool MakeKeyPair(size_t curve, const uint8_t* privateKey, size_t size, KeyPair& pair) {
  EraseKeyPair(pair);
  if (size > kPrivateKeySize) return false;
  pair.parameters.assign(kParameterBlockSize, 0);
  pair.privateKey.assign(kPrivateKeySize, 0);
  pair.publicKey.assign(kAgreementPublicKeySize, 0);
  std::copy_n(privateKey, size, pair.privateKey.begin());
  if (!CurveParameterBlock(curve, pair.parameters.data()) ||
      !Dstu4145PublicKey(curve, pair.privateKey.data(), kPrivateKeySize, pair.publicKey.data())) {
    EraseKeyPair(pair);
    return false;
  }
  pair.curve = static_cast<uint8_t>(curve);
  pair.present = true;
  return true;
}

void ConfiguredKeyPair(size_t curve, const std::vector<uint8_t>& privateKey, KeyPair& pair) {
  EraseKeyPair(pair);
  if (privateKey.empty() || MakeKeyPair(curve, privateKey.data(), privateKey.size(), pair)) return;
  pair.parameters.assign(kParameterBlockSize, 0);
  pair.privateKey.assign(kPrivateKeySize, 0);
  pair.publicKey.assign(kAgreementPublicKeySize, 0);
  std::copy_n(privateKey.begin(), std::min(privateKey.size(), kPrivateKeySize), pair.privateKey.begin());
  pair.curve = static_cast<uint8_t>(curve);
  pair.present = true;
}

bool CurveParameterBlock(size_t curve, uint8_t block[kParameterBlockSize]) {
  const CurveRecord* record = TokenCurve(curve);
  if (record == nullptr) return false;
  std::memset(block, 0, kParameterBlockSize);
  StoreLe32(block + kBlockDegreeOffset, static_cast<uint32_t>(record->m));
  for (size_t i = 0; i < 3; ++i) {
    StoreLe32(block + kBlockExponentsOffset + 4 * i, static_cast<uint32_t>(record->middle[i]));
  }
  StoreLe32(block + kBlockAOffset, static_cast<uint32_t>(record->a));
  StoreLe32(block + kBlockCofactorOffset, record->a == 1 ? 2u : 4u);
  NumberLittleEndian(record->b, block + kBlockBOffset);
  NumberLittleEndian(record->n, block + kBlockOrderOffset);
  return Dstu4145CompressedBase(curve, block + kBlockPointOffset);
}

bool RecogniseParameterBlock(const uint8_t block[kParameterBlockSize], size_t& curve) {
  uint8_t own[kParameterBlockSize];
  for (size_t i = 0; i < kTokenCurveCount; ++i) {
    if (!CurveParameterBlock(i, own)) continue;
    if (std::memcmp(own, block, kBlockCofactorOffset) == 0 &&
        std::memcmp(own + kBlockBOffset, block + kBlockBOffset, kParameterBlockSize - kBlockBOffset) == 0) {
      curve = i;
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> EncodeKeyPair(const KeyPair& pair) {
  std::vector<uint8_t> out;
  out.reserve(kEncodedSize);
  out.push_back(pair.curve);
  out.insert(out.end(), pair.parameters.begin(), pair.parameters.end());
  out.insert(out.end(), pair.privateKey.begin(), pair.privateKey.end());
  out.insert(out.end(), pair.publicKey.begin(), pair.publicKey.end());
  return out;
}

bool DecodeKeyPair(const std::vector<uint8_t>& bytes, KeyPair& pair) {
  if (bytes.size() != kEncodedSize || TokenCurve(bytes[0]) == nullptr) return false;
  EraseKeyPair(pair);
  auto at = bytes.begin() + 1;
  pair.curve = bytes[0];
  pair.parameters.assign(at, at + kParameterBlockSize);
  at += kParameterBlockSize;
  pair.privateKey.assign(at, at + kPrivateKeySize);
  at += kPrivateKeySize;
  pair.publicKey.assign(at, at + kAgreementPublicKeySize);
  pair.present = true;
  return true;
}

}  // namespace token_emulator
