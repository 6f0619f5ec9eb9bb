#include <cstring>
#include <new>

#include "common/secure_wipe.h"
#include "crypto/kalyna/gf_tables.h"
#include "crypto/kupyna/kupyna_absorb.h"
#include "crypto/kupyna/kupyna_compress.h"
#include "crypto/kupyna/kupyna_context.h"

namespace {

// Starts a hash of hashBits bits: the state size, the initial value (all zero
// but its first byte, the state size in bytes) and empty counters.
int StartHash(KupynaContext* context, uint32_t hashBits) {
  if (hashBits % 8 != 0 || hashBits > 512) return 0;
  const bool wide = hashBits > 256;
  context->columns = wide ? 16 : 8;
  context->compress = wide ? KupynaCompress1024 : KupynaCompress512;
  context->hashBits = hashBits;
  context->bufferedBits = 0;
  std::memset(context->hashState, 0, sizeof(context->hashState));
  context->hashState[0] = 8 * context->columns;
  std::memset(context->totalBits, 0, sizeof(context->totalBits));
  std::memset(context->messageBits, 0, sizeof(context->messageBits));
  context->statusBits = (context->statusBits & kKupynaHasTables) | kKupynaInitialised;
  return 1;
}

}  // namespace

KupynaContext* KupynaNew() {
  KupynaContext* context = new (std::nothrow) KupynaContext();
  if (context == nullptr) return nullptr;
  std::memcpy(context->sBoxes, StandardSBoxSet, sizeof(context->sBoxes));
  std::memcpy(context->lookupTables, StandardEncTables, sizeof(context->lookupTables));
  context->statusBits = kKupynaHasTables;
  return context;
}

void KupynaFree(KupynaContext* context) {
  if (context == nullptr) return;
  SecureWipe(context, sizeof(*context));
  delete context;
}

int KupynaSetParam(KupynaContext* context, const void* value, uint32_t code) {
  if (context == nullptr) return 0;
  // Only the pad-only code takes no value.
  if (value == nullptr && code != kKupynaParamPadOnly) return 0;
  switch (code) {
    case kKupynaParamSBoxes:
      // Any 1,024 bytes are taken; a hash under way goes on with the new tables.
      std::memcpy(context->sBoxes, value, sizeof(context->sBoxes));
      KupynaBuildTables(context->sBoxes, context->lookupTables);
      context->statusBits |= kKupynaHasTables;
      return 1;
    case kKupynaParamHashBits: {
      uint32_t hashBits;
      std::memcpy(&hashBits, value, sizeof(hashBits));
      return StartHash(context, hashBits);
    }
    case kKupynaParamPadOnly:
      if (!KupynaIsOpen(context)) return 0;
      KupynaPad(context);
      return 1;
    default:
      return 0;
  }
}

int KupynaGetParam(KupynaContext* context, void* destination, uint32_t code) {
  if (context == nullptr || (context->statusBits & kKupynaInitialised) == 0) return 0;
  // An empty value needs no place; anything else does.
  if (destination == nullptr && (code != kKupynaParamValue || context->hashBits != 0)) return 0;
  if (code == kKupynaParamHashBits) {
    std::memcpy(destination, &context->hashBits, sizeof(context->hashBits));
    return 1;
  }
  if (code != kKupynaParamValue || (context->statusBits & kKupynaFinished) == 0) return 0;
  // The value starts at word (B - n) / 64 of the state, placed there by KupynaFinal.
  const uint64_t* value = context->hashState + (64 * context->columns - context->hashBits) / 64;
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < context->hashBits / 8; ++i) {
    out[i] = static_cast<uint8_t>(value[i / 8] >> (8 * (i % 8)));
  }
  return 1;
}
