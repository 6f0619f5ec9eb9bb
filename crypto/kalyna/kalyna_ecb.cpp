// ECB: each block on its own, in place, no IV and no chaining.
#include <cstdint>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "crypto/kalyna/kalyna_context.h"
#include "crypto/kalyna/kalyna_variants.h"

namespace {

// Encrypt is settled at compile time, so each direction gets its own loop with no test per block.
// The context must be keyed even when count is 0.
template <bool Encrypt>
int Ecb(void* blocks, uint32_t count, KalynaContext* context) {
  if (!context) return 0;
  const KalynaVariant* variant = KalynaKeyedVariant(context);
  if (!variant) return 0;
  // Tested before the pointer, so an empty run succeeds with null blocks.
  if (count == 0) return 1;
  if (!blocks) return 0;
  const uint32_t words = variant->blockWords;
  uint8_t* block = static_cast<uint8_t*>(blocks);
  uint64_t state[kKalynaMaxBlockWords];
  for (uint32_t n = 0; n < count; ++n, block += 8 * words) {
    for (uint32_t i = 0; i < words; ++i) state[i] = LoadLe64(block + 8 * i);
    if constexpr (Encrypt) {
      variant->encryptBlock(context->sBoxes, context->encTables, state, context->encRoundKeys);
    } else {
      // Deciphering has its own round keys and tables, which SetKey and KalynaBuildTables prepare
      // beside the encryption ones.
      variant->decryptBlock(context->invSBoxes, context->decTables, state, context->decRoundKeys);
    }
    for (uint32_t i = 0; i < words; ++i) StoreLe64(block + 8 * i, state[i]);
  }
  // The state still holds the last block's result, which is plaintext after deciphering.
  SecureWipe(state, sizeof state);
  return 1;
}

}  // namespace

int KalynaEncryptEcb(void* blocks, uint32_t count, KalynaContext* context) {
  return Ecb<true>(blocks, count, context);
}

int KalynaDecryptEcb(void* blocks, uint32_t count, KalynaContext* context) {
  return Ecb<false>(blocks, count, context);
}
