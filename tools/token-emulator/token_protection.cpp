#include "tools/token-emulator/token_protection.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"

namespace token_emulator {
namespace {

bool IsGost(const BlockLayout& layout) { return layout.size == kGostBlock.size; }

// The GOST cipher keyed for one step; the caller wipes it.
void KeyGost(Gost28147Context& cipher, const uint8_t* key) {
  std::memset(&cipher, 0, sizeof cipher);
  Gost28147SetParam(&cipher, DefaultDKE, kGost28147ParamDke);
  Gost28147SetParam(&cipher, key, kGost28147ParamKey);
}

// Kalyna with a 256-bit block under a 256-bit key, or none.
KalynaContext* KeyKalyna(const uint8_t* key) {
  KalynaContext* cipher = KalynaNew();
  const uint32_t bits = 256;
  if (cipher != nullptr &&
      (KalynaSetParam(cipher, &bits, kKalynaParamBlockBits) != 1 ||
       KalynaSetParam(cipher, &bits, kKalynaParamKeyBits) != 1 ||
       KalynaSetParam(cipher, key, kKalynaParamKey) != 1)) {
    KalynaFree(cipher);
    cipher = nullptr;
  }
  return cipher;
}

// The MAC the block should carry, computed over its plain form.
bool ExpectedMac(const BlockLayout& layout, const uint8_t* block, const uint8_t* key,
                 uint8_t* mac) {
  if (IsGost(layout)) {
    uint8_t image[kGostBlock.size];
    std::memcpy(image, block, layout.macOffset);
    std::memset(image + layout.macOffset, 0, layout.macSize);
    Gost28147Context cipher;
    KeyGost(cipher, key);
    const bool ok = Gost28147Mac(image, sizeof image, &cipher) == 1 &&
                    Gost28147GetParam(&cipher, mac, kGost28147ParamMac) == 1;
    SecureWipe(&cipher, sizeof cipher);
    SecureWipe(image, sizeof image);
    return ok;
  }
  KalynaContext* cipher = KeyKalyna(key);
  if (cipher == nullptr) return false;
  const uint32_t macBits = 8 * static_cast<uint32_t>(layout.macSize);
  const bool ok = KalynaMac(block + kDataOffset, 8 * layout.dataSize, cipher) == 1 &&
                  KalynaSetParam(cipher, &macBits, kKalynaParamMacBits) == 1 &&
                  KalynaGetParam(cipher, mac, kKalynaParamMac) == 1;
  KalynaFree(cipher);
  return ok;
}

void CipherData(const BlockLayout& layout, uint8_t* block, const uint8_t* key, bool encipher) {
  uint8_t* data = block + kDataOffset;
  if (IsGost(layout)) {
    Gost28147Context cipher;
    KeyGost(cipher, key);
    const uint32_t units = static_cast<uint32_t>(layout.dataSize / 8);
    if (encipher) {
      Gost28147EncryptEcb(data, units, &cipher);
    } else {
      Gost28147DecryptEcb(data, units, &cipher);
    }
    SecureWipe(&cipher, sizeof cipher);
    return;
  }
  KalynaContext* cipher = KeyKalyna(key);
  if (cipher == nullptr) return;
  const uint32_t units = static_cast<uint32_t>(layout.dataSize / 32);
  if (encipher) {
    KalynaEncryptEcb(data, units, cipher);
  } else {
    KalynaDecryptEcb(data, units, cipher);
  }
  KalynaFree(cipher);
}

}  // namespace

bool OpenRequest(const BlockLayout& layout, uint8_t* block, const uint8_t* key) {
  const uint8_t level = block[kLevelOffset];
  if (level == kLevelNone) return true;
  if (level != kLevelMac && level != kLevelSealed) return false;
  if (level == kLevelSealed) CipherData(layout, block, key, false);
  uint8_t mac[8] = {};
  const bool ok = ExpectedMac(layout, block, key, mac) &&
                  std::memcmp(mac, block + layout.macOffset, layout.macSize) == 0;
  return ok;
}

void SealReply(const BlockLayout& layout, uint8_t* block, const uint8_t* key) {
  const uint8_t level = block[kLevelOffset];
  if (level != kLevelMac && level != kLevelSealed) return;
  uint8_t mac[8] = {};
  if (ExpectedMac(layout, block, key, mac)) std::memcpy(block + layout.macOffset, mac, layout.macSize);
  if (level == kLevelSealed) CipherData(layout, block, key, true);
}

}  // namespace token_emulator
