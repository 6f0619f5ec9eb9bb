/*
 * Runs ECB in place under a key set up afresh for each call, so no key state passes from one call
 * to the next. Both functions turn the byte length into a block count, load the parameters in a
 * fixed order and then pick the direction; they share a signature so that a suite record can hold
 * either.
 */
#include "transport/channel/key_ciphers.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/kalyna/kalyna.h"
#include "transport/protocol/token_status.h"

namespace {

// Each Kalyna size is a u32 in host order.
constexpr uint32_t kKalynaBits = 256;
static_assert(kKalynaCipherBlockSize == kKalynaBits / 8);

}  // namespace

TokenStatus CipherGostEcb(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt) {
  // The division rounds down: 32 bytes are 4 blocks, but 36 would also be 4 and leave the last 4
  // bytes unchanged.
  const auto blocks = static_cast<uint32_t>(length / kGostCipherBlockSize);
  Gost28147Context context;
  std::memset(&context, 0, sizeof(context));
  bool ok = Gost28147SetParam(&context, DefaultDKE, kGost28147ParamDke) == 1 &&
            Gost28147SetParam(&context, key, kGost28147ParamKey) == 1;
  if (ok) {
    ok = (encrypt ? Gost28147EncryptEcb(bytes, blocks, &context)
                  : Gost28147DecryptEcb(bytes, blocks, &context)) == 1;
  }
  // Reached on failure as well, since the context may already hold the key.
  SecureWipe(&context, sizeof(context));
  return ok ? kStatusSuccess : kStatusInternalFailure;
}

TokenStatus CipherKalynaEcb(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt) {
  KalynaContext* context = KalynaNew();
  if (context == nullptr) return kStatusOutOfMemory;
  // Here 32 bytes are a single block, so a length that suits the GOST cipher, such as 40, need not
  // suit this one.
  const auto blocks = static_cast<uint32_t>(length / kKalynaCipherBlockSize);
  const uint32_t bits = kKalynaBits;
  bool ok = KalynaSetParam(context, &bits, kKalynaParamBlockBits) == 1 &&
            KalynaSetParam(context, &bits, kKalynaParamKeyBits) == 1 &&
            KalynaSetParam(context, key, kKalynaParamKey) == 1;
  if (ok) {
    ok = (encrypt ? KalynaEncryptEcb(bytes, blocks, context)
                  : KalynaDecryptEcb(bytes, blocks, context)) == 1;
  }
  KalynaFree(context);
  return ok ? kStatusSuccess : kStatusInternalFailure;
}
