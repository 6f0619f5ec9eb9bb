// MAC over a bit string: a CBC chain from the zero block whose last block is
// masked with E(0), or, when the string ends inside a block, padded with a 1
// bit and zeros and masked with E(01 00 ... 00).
#include "crypto/kalyna/kalyna_mac.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/kalyna/kalyna_context.h"
#include "crypto/kalyna/kalyna_variants.h"

void KalynaPadLastBlock(uint8_t* dest, const uint8_t* src, uint64_t bitLength, uint32_t blockWords) {
  const uint64_t blockBits = 64ull * blockWords;
  const uint32_t r = static_cast<uint32_t>(bitLength % blockBits);
  if (r == 0 || dest == nullptr) return;
  const uint8_t* partial = src + (bitLength / blockBits) * (8ull * blockWords);
  const uint32_t whole = r / 8;
  const uint32_t extra = r % 8;
  std::memset(dest, 0, 8 * blockWords);
  std::memcpy(dest, partial, whole);
  // With no extra bits, partial[whole] is not read, since it may lie past the end of the data. For
  // 131 bits and 2-word blocks, r is 3: the top 3 bits of byte 16 are kept and 0x10 is the added 1
  // bit.
  const uint8_t kept = extra ? static_cast<uint8_t>(partial[whole] & (0xFF << (8 - extra))) : 0;
  dest[whole] = static_cast<uint8_t>(kept | (0x80 >> extra));
}

int KalynaMac(const void* data, uint64_t bitLength, KalynaContext* context) {
  if (!context) return 0;
  const KalynaVariant* variant = KalynaKeyedVariant(context);
  if (!variant || (!data && bitLength != 0)) return 0;
  // The old MAC is withdrawn before the length test, so after a failed call on an empty string
  // GetMac has nothing to return.
  context->stateBits &= ~kKalynaMacPresent;
  context->macStarted = 1;
  if (bitLength == 0) return 0;

  const uint32_t blockBytes = 8 * variant->blockWords;
  const uint64_t blockBits = 8ull * blockBytes;
  // Rounds up without overflow near the top of the range: 128 bits make one 128-bit block, 129
  // make two.
  const uint64_t blocks = (bitLength - 1) / blockBits + 1;
  const uint8_t* in = static_cast<const uint8_t*>(data);

  uint8_t state[64] = {};
  // Stops one block short, because the last block needs its mask before it is enciphered.
  for (uint64_t n = 0; n + 1 < blocks; ++n, in += blockBytes) {
    for (uint32_t i = 0; i < blockBytes; ++i) state[i] ^= in[i];
    KalynaEncryptBytes(context, variant, state);
  }

  uint8_t last[64] = {};
  uint8_t mask[64] = {};
  if (bitLength % blockBits == 0) {
    std::memcpy(last, in, blockBytes);
  } else {
    // Takes the start of the data, not in, because the padding finds the partial block from
    // bitLength itself.
    KalynaPadLastBlock(last, static_cast<const uint8_t*>(data), bitLength, variant->blockWords);
    mask[0] = 0x01;
  }
  KalynaEncryptBytes(context, variant, mask);
  for (uint32_t i = 0; i < blockBytes; ++i) state[i] ^= last[i] ^ mask[i];
  KalynaEncryptBytes(context, variant, state);

  // Clears all 64 bytes, so a shorter block leaves nothing of an earlier value behind it.
  std::memset(context->macValue, 0, sizeof context->macValue);
  std::memcpy(context->macValue, state, blockBytes);
  context->stateBits |= kKalynaMacPresent;
  SecureWipe(state, sizeof state);
  SecureWipe(last, sizeof last);
  SecureWipe(mask, sizeof mask);
  return 1;
}
