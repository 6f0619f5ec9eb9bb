// Block protection of the DSTU suite: Kalyna with a 256-bit block and a
// 256-bit key.
#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/kalyna/kalyna.h"
#include "transport/channel/block_protection.h"
#include "common/constant_time.h"
#include "transport/protocol/token_status.h"

namespace {

constexpr uint32_t kCipherBits = 256;
constexpr uint32_t kMacBits = 64;
// Lengths reach the library in two units: KalynaMac takes bits, while the ECB calls take a count
// of 32-byte blocks (256 / 8).
constexpr uint64_t kDataBits = 8 * sizeof(DstuBlock::data);
constexpr uint32_t kDataBlocks = sizeof(DstuBlock::data) / (kCipherBits / 8);
// ECB works on whole blocks, so a remainder would leave the tail of the data unenciphered; the
// build stops instead.
static_assert(sizeof(DstuBlock::data) % (kCipherBits / 8) == 0);
static_assert(sizeof(DstuBlock::mac) * 8 == kMacBits);

// Kalyna-256/256 under the key. Each set code takes a u32 in host order.
bool SetKey(KalynaContext* context, const uint8_t* key) {
  const uint32_t bits = kCipherBits;
  // Both sizes go in before the key, and the first refused code ends the chain with false.
  return KalynaSetParam(context, &bits, kKalynaParamBlockBits) == 1 &&
         KalynaSetParam(context, &bits, kKalynaParamKeyBits) == 1 &&
         KalynaSetParam(context, key, kKalynaParamKey) == 1;
}

// The MAC of the data field, cut to 64 bits.
bool ComputeMac(KalynaContext* context, const DstuBlock& block, uint8_t mac[8]) {
  // 64 bits are 8 bytes, the size of the mac buffer that KalynaGetParam fills below.
  const uint32_t macBits = kMacBits;
  return KalynaMac(block.data, kDataBits, context) == 1 &&
         KalynaSetParam(context, &macBits, kKalynaParamMacBits) == 1 &&
         KalynaGetParam(context, mac, kKalynaParamMac) == 1;
}

}  // namespace

TokenStatus ProtectBlockDstu(SecureBlock* block, const uint8_t* key, uint8_t level) {
  DstuBlock& dstu = block->dstu;
  dstu.level = level;
  if (level == kLevelNone) return kStatusSuccess;

  KalynaContext* context = KalynaNew();
  if (context == nullptr) return kStatusOutOfMemory;
  // The MAC is taken over the plain data, so it has to come before the encryption, which
  // overwrites that field in place.
  bool ok = SetKey(context, key) && ComputeMac(context, dstu, dstu.mac);
  if (ok && level == kLevelMacAndEncryption) {
    ok = KalynaEncryptEcb(dstu.data, kDataBlocks, context) == 1;
  }
  KalynaFree(context);
  return ok ? kStatusSuccess : kStatusInternalFailure;
}

TokenStatus VerifyBlockDstu(const uint8_t* key, SecureBlock* block) {
  DstuBlock& dstu = block->dstu;
  if (dstu.level > kLevelMacAndEncryption) return kStatusCorruptedRequest;
  // An unprotected block passes without a MAC check; a caller that needs protection compares the
  // level itself, as ExchangeUnderSession does.
  if (dstu.level == kLevelNone) return kStatusSuccess;

  KalynaContext* context = KalynaNew();
  if (context == nullptr) return kStatusOutOfMemory;
  uint8_t computed[8] = {};
  bool ok = SetKey(context, key);
  // Deciphering comes first because the MAC covers the plain data. The field stays deciphered even
  // when the MAC then differs, so its content counts only on kStatusSuccess.
  if (ok && dstu.level == kLevelMacAndEncryption) {
    ok = KalynaDecryptEcb(dstu.data, kDataBlocks, context) == 1;
  }
  ok = ok && ComputeMac(context, dstu, computed);
  KalynaFree(context);
  ok = ok && EqualInConstantTime(computed, dstu.mac, sizeof(computed));
  SecureWipe(computed, sizeof(computed));
  return ok ? kStatusSuccess : kStatusCorruptedRequest;
}
