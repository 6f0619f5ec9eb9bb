// Block protection of the GOST suite.
#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "transport/channel/block_protection.h"
#include "common/constant_time.h"
#include "transport/protocol/token_status.h"

namespace {

// The ECB calls count 8-byte cipher blocks, not bytes; the assertion below makes sure the division
// drops nothing.
constexpr uint32_t kDataBlocks = sizeof(GostBlock::data) / 8;
static_assert(sizeof(GostBlock::data) % 8 == 0);
static_assert(sizeof(GostBlock::mac) == 4);

// A zeroed context with the standard table and the key.
bool StartContext(Gost28147Context* context, const uint8_t* key) {
  std::memset(context, 0, sizeof(*context));
  return Gost28147SetParam(context, DefaultDKE, kGost28147ParamDke) == 1 &&
         Gost28147SetParam(context, key, kGost28147ParamKey) == 1;
}

// The MAC of the whole block as it stands; the caller has zeroed the MAC field.
bool ComputeMac(const GostBlock& block, const uint8_t* key, uint8_t mac[4]) {
  // The context holds the key, so it lives on the stack for one computation and is wiped on
  // success and failure alike.
  Gost28147Context context;
  const bool ok = StartContext(&context, key) &&
                  Gost28147Mac(&block, sizeof(block), &context) == 1 &&
                  Gost28147GetParam(&context, mac, kGost28147ParamMac) == 1;
  SecureWipe(&context, sizeof(context));
  return ok;
}

// Works on the data field in place. The header and the MAC stay readable, which lets the receiver
// see the level before it has deciphered anything.
bool CipherData(GostBlock& block, const uint8_t* key, bool encrypt) {
  Gost28147Context context;
  bool ok = StartContext(&context, key);
  if (ok) {
    ok = (encrypt ? Gost28147EncryptEcb(block.data, kDataBlocks, &context)
                  : Gost28147DecryptEcb(block.data, kDataBlocks, &context)) == 1;
  }
  SecureWipe(&context, sizeof(context));
  return ok;
}

}  // namespace

void ProtectBlockGost(SecureBlock* block, uint8_t level, const uint8_t* key) {
  GostBlock& gost = block->gost;
  // The level is part of the bytes under the MAC, so it must be set before ComputeMac runs.
  gost.level = level;
  if (level != kLevelMac && level != kLevelMacAndEncryption) return;

  // The MAC covers its own field too, so both sides compute it with that field zero;
  // VerifyBlockGost recreates this state.
  std::memset(gost.mac, 0, sizeof(gost.mac));
  uint8_t mac[4] = {};
  ComputeMac(gost, key, mac);
  std::memcpy(gost.mac, mac, sizeof(mac));
  if (level == kLevelMacAndEncryption) CipherData(gost, key, true);
}

TokenStatus VerifyBlockGost(const uint8_t* key, SecureBlock* block) {
  GostBlock& gost = block->gost;
  if (gost.level > kLevelMacAndEncryption) return kStatusCorruptedRequest;
  if (gost.level == kLevelNone) return kStatusSuccess;

  // The MAC was made over plain data, so deciphering has to precede the check.
  if (gost.level == kLevelMacAndEncryption && !CipherData(gost, key, false)) {
    return kStatusCorruptedRequest;
  }
  uint8_t received[4];
  // The received MAC is saved before its field is zeroed for the computation. It is not put back:
  // after the check the block's MAC field holds zeros.
  std::memcpy(received, gost.mac, sizeof(received));
  std::memset(gost.mac, 0, sizeof(gost.mac));
  uint8_t computed[4] = {};
  const bool ok = ComputeMac(gost, key, computed) &&
                  EqualInConstantTime(received, computed, sizeof(computed));
  SecureWipe(computed, sizeof(computed));
  return ok ? kStatusSuccess : kStatusCorruptedRequest;
}
