// Context lifecycle and the parameter setter and getter.
#include "crypto/kalyna/kalyna_context.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "crypto/kalyna/gf_tables.h"
#include "crypto/kalyna/kalyna_memory.h"
#include "crypto/kalyna/kalyna_variants.h"

namespace {

// The key-size bit is not among these, but a keyed context also needs a variant number, which
// SelectFunctions sets to 0 when the sizes fit no variant.
constexpr uint32_t kKeyedBits = kKalynaTables | kKalynaBlockSize | kKalynaKey;
// 512 bits, the 64 bytes that macValue and expectedMac can hold.
constexpr uint32_t kMaxMacBits = 64 * kKalynaMaxBlockWords;

// True only when all the bits asked for are set, not just some of them.
bool Has(const KalynaContext* context, uint32_t bits) { return (context->stateBits & bits) == bits; }

bool ValidBlockWords(uint32_t words) { return words == 2 || words == 4 || words == 8; }

uint32_t ReadU32(const void* value) {
  return LoadLe32(static_cast<const uint8_t*>(value));
}

void WriteU32(void* destination, uint32_t value) {
  StoreLe32(static_cast<uint8_t*>(destination), value);
}

// Fills the four function slots and the two round-key counts from the block
// and key sizes. With no variant for them, the slots name none and the
// key-size bit is cleared.
int SelectFunctions(KalynaContext* context) {
  // The bits are tested before the sizes are used, because keyWords can still hold an earlier
  // length after SetBlockBits has dropped its bit.
  const uint32_t number = Has(context, kKalynaBlockSize | kKalynaKeySize)
                              ? KalynaVariantNumber(context->blockWords, context->keyWords)
                              : 0;
  const KalynaVariant* variant = KalynaVariantByNumber(number);
  context->expandKey = number;
  context->deriveDecryptKeys = number;
  context->encryptBlock = number;
  context->decryptBlock = number;
  context->encRoundKeyCount = variant ? variant->roundKeyCount : 0;
  context->decRoundKeyCount = context->encRoundKeyCount;
  if (!variant) {
    // Without this bit SetKey refuses until a key length that fits the block size is set.
    context->stateBits &= ~kKalynaKeySize;
    return 0;
  }
  return 1;
}

// SetKey expands the key through encTables, so a custom S-box set has to be in place before the
// key is set.
int SetSBoxes(KalynaContext* context, const void* value) {
  std::memmove(context->sBoxes, value, sizeof context->sBoxes);
  KalynaBuildTables(context->sBoxes, context->invSBoxes, context->encTables, context->decTables);
  context->stateBits |= kKalynaTables;
  return 1;
}

int SetBlockBits(KalynaContext* context, uint32_t bits) {
  const uint32_t words = bits / 64;
  if (!ValidBlockWords(words)) return 0;
  context->blockWords = words;
  // Only the tables outlive a new block size. The key, IV and MAC bits are dropped because their
  // data was laid out for the old size, so the block length has to be set first.
  context->stateBits = (context->stateBits & kKalynaTables) | kKalynaBlockSize;
  return 1;
}

int SetKeyBits(KalynaContext* context, uint32_t bits) {
  if (!Has(context, kKalynaBlockSize)) return 0;
  const uint32_t words = bits / 64;
  // This admits equal or double length. An 8-word block with a 16-word key passes here but has no
  // variant, so SelectFunctions turns it down.
  if (words != context->blockWords && words != 2 * context->blockWords) return 0;
  // Round keys made for the previous length no longer count, and the key must be set again. The IV
  // and MAC length depend on the block size alone and stay.
  context->stateBits = (context->stateBits & ~kKalynaKey) | kKalynaKeySize;
  context->keyWords = words;
  return SelectFunctions(context);
}

// Needs the tables and both sizes. The raw key stays in keyBuffer, and both round-key schedules
// are made at once, so either direction can run afterwards.
int SetKey(KalynaContext* context, const void* value) {
  if (!Has(context, kKalynaTables | kKalynaBlockSize | kKalynaKeySize)) return 0;
  const KalynaVariant* variant = KalynaVariantByNumber(context->expandKey);
  if (!variant) return 0;
  const uint32_t keyBytes = 8 * variant->keyWords;
  std::memmove(context->keyBuffer, value, keyBytes);
  uint64_t key[2 * kKalynaMaxBlockWords];
  for (uint32_t i = 0; i < variant->keyWords; ++i) key[i] = LoadLe64(context->keyBuffer + 8 * i);
  variant->expandKey(context->encTables, key, context->encRoundKeys);
  // The decryption keys are made from the encryption keys, so the expansion above has to run
  // first.
  variant->deriveDecryptKeys(context->encRoundKeys, context->decRoundKeys);
  // The local copy of the key would otherwise stay behind on the stack.
  SecureWipe(key, sizeof key);
  context->stateBits |= kKalynaKey;
  // A zero here lets StartCounter run again under the new key.
  context->counterBits = 0;
  return 1;
}

int SetIv(KalynaContext* context, const void* value) {
  if (!Has(context, kKalynaBlockSize)) return 0;
  std::memmove(context->iv, value, 8 * context->blockWords);
  context->stateBits |= kKalynaIv;
  // A fresh IV has not been enciphered yet, so the counter may be started from it.
  context->counterBits = 0;
  return 1;
}

int SetMacBits(KalynaContext* context, uint32_t bits) {
  if (!Has(context, kKalynaBlockSize)) return 0;
  if (bits > 64 * context->blockWords) return 0;
  // Once a MAC is present only the five lengths below are taken. Before that, any bit count up to
  // the block size will do, such as 12.
  if (Has(context, kKalynaMacPresent) && context->macStarted != 0) {
    if (bits != 64 && bits != 128 && bits != 256 && bits != 384 && bits != 512) return 0;
  }
  context->macBits = bits;
  context->stateBits |= kKalynaMacLength;
  return 1;
}

int SetExpectedMac(KalynaContext* context, const void* value) {
  if (!Has(context, kKalynaMacLength)) return 0;
  // The length is rounded up to whole bytes, so 12 bits copy 2 bytes. This is why the MAC length
  // must be set before the expected value.
  std::memmove(context->expectedMac, value, (context->macBits + 7) / 8);
  context->stateBits |= kKalynaExpectedMac;
  return 1;
}

// An image that no export of a context produces, one whose sizes would make
// later calls reach outside the record, is refused before anything changes.
int Import(KalynaContext* context, const void* value) {
  const uint8_t* image = static_cast<const uint8_t*>(value);
  // The sizes are read from the raw image at their record offsets, so a refusal leaves the context
  // as it was.
  const uint32_t stateBits = LoadLe32(image + offsetof(KalynaContext, stateBits));
  const uint32_t blockWords = LoadLe32(image + offsetof(KalynaContext, blockWords));
  const uint32_t macBits = LoadLe32(image + offsetof(KalynaContext, macBits));
  // GetMac and SetExpectedMac copy as many bytes as macBits asks for, and their buffers hold 64.
  if (macBits > kMaxMacBits) return 0;
  if ((stateBits & kKalynaBlockSize) != 0 && !ValidBlockWords(blockWords)) return 0;
  std::memmove(context, value, sizeof *context);
  // The slots and round-key counts are worked out anew from the imported sizes, replacing the
  // numbers that came with the image.
  return SelectFunctions(context);
}

// The IV is enciphered in place and the start value added to its low half,
// the carry running from word 0 up to word blockWords / 2 - 1.
int StartCounter(KalynaContext* context, const void* value) {
  const KalynaVariant* variant = KalynaKeyedVariant(context);
  // The IV is enciphered where it lies, so a second start would encipher it twice. A nonzero
  // counterBits blocks that until a key or IV is set.
  if (!variant || !Has(context, kKalynaIv) || context->counterBits != 0) return 0;
  KalynaEncryptBytes(context, variant, context->iv);
  uint64_t add = LoadLe64(static_cast<const uint8_t*>(value));
  for (uint32_t i = 0; i < variant->blockWords / 2 && add != 0; ++i) {
    const uint64_t sum = LoadLe64(context->iv + 8 * i) + add;
    StoreLe64(context->iv + 8 * i, sum);
    // A sum below the addend means the word wrapped. With word 0 all ones and 2 to add, the sum is
    // 1 and 1 carries into the next word. A 2-word block has one word in its low half, so there
    // the carry is dropped.
    add = sum < add ? 1 : 0;
  }
  context->counterBits = 64 * variant->blockWords;
  return 1;
}

int GetMac(const KalynaContext* context, void* destination) {
  if (!Has(context, kKalynaMacLength | kKalynaMacPresent)) return 0;
  const uint32_t bytes = (context->macBits + 7) / 8;
  uint8_t* out = static_cast<uint8_t*>(destination);
  std::memmove(out, context->macValue, bytes);
  const uint32_t tailBits = context->macBits % 8;
  // Bits past the MAC length are cleared, counting from the top of the last byte. For 12 bits, 2
  // bytes are copied and the second is masked with 0xF0.
  if (tailBits != 0) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - tailBits));
  return 1;
}

// The destination must hold every round key of the variant: 8 * 11 * 2 = 176 bytes for 128/128,
// and 8 * 19 * 8 = 1,216 for 512/512.
int GetRoundKeys(const KalynaContext* context, void* destination, const uint64_t* keys) {
  const KalynaVariant* variant = KalynaKeyedVariant(context);
  if (!variant) return 0;
  std::memmove(destination, keys, 8 * variant->roundKeyCount * variant->blockWords);
  return 1;
}

}  // namespace

const KalynaVariant* KalynaKeyedVariant(const KalynaContext* context) {
  if (!Has(context, kKeyedBits)) return nullptr;
  const KalynaVariant* variant = KalynaVariantByNumber(context->encryptBlock);
  // The slots are chosen together with the sizes, so a keyed context always
  // agrees with them; anything else is not used.
  if (!variant || variant->blockWords != context->blockWords) return nullptr;
  return variant;
}

// The caller passes the variant from KalynaKeyedVariant, so the key check is done once and not for
// each block.
void KalynaEncryptBytes(const KalynaContext* context, const KalynaVariant* variant, uint8_t* block) {
  uint64_t words[kKalynaMaxBlockWords];
  for (uint32_t i = 0; i < variant->blockWords; ++i) words[i] = LoadLe64(block + 8 * i);
  variant->encryptBlock(context->sBoxes, context->encTables, words, context->encRoundKeys);
  for (uint32_t i = 0; i < variant->blockWords; ++i) StoreLe64(block + 8 * i, words[i]);
  SecureWipe(words, sizeof words);
}

KalynaContext* KalynaNew() {
  auto* context = static_cast<KalynaContext*>(KalynaAllocateRecord(sizeof(KalynaContext)));
  if (!context) return nullptr;
  // Everything up to the tables is zero; the tables are copied over in full.
  std::memset(context, 0, offsetof(KalynaContext, sBoxes));
  // This tail lies behind the tables and is missed by the first memset. Left alone, it would carry
  // old heap bytes into an exported image.
  std::memset(context->reserved2, 0, sizeof context->reserved2);
  std::memcpy(context->sBoxes, StandardSBoxSet, sizeof context->sBoxes);
  std::memcpy(context->invSBoxes, StandardInvSBoxes, sizeof context->invSBoxes);
  std::memcpy(context->encTables, StandardEncTables, sizeof context->encTables);
  std::memcpy(context->decTables, StandardDecTables, sizeof context->decTables);
  context->stateBits = kKalynaTables;
  return context;
}

void KalynaFree(KalynaContext* context) {
  if (!context) return;
  // The record holds the raw key and both sets of round keys, so it is wiped before the heap gets
  // it back.
  SecureWipe(context, sizeof *context);
  KalynaReleaseRecord(context);
}

// Lengths are read from value as 32-bit numbers. For the other codes value points to the bytes
// themselves, and the context's current sizes decide how many are read.
int KalynaSetParam(KalynaContext* context, const void* value, uint32_t code) {
  if (!context || !value) return 0;
  switch (code) {
    case kKalynaParamSBoxes: return SetSBoxes(context, value);
    case kKalynaParamBlockBits: return SetBlockBits(context, ReadU32(value));
    case kKalynaParamKeyBits: return SetKeyBits(context, ReadU32(value));
    case kKalynaParamKey: return SetKey(context, value);
    case kKalynaParamIv: return SetIv(context, value);
    case kKalynaParamMacBits: return SetMacBits(context, ReadU32(value));
    case kKalynaParamMac: return SetExpectedMac(context, value);
    case kKalynaParamImage: return Import(context, value);
    case kKalynaParamCounterStart: return StartCounter(context, value);
    default: return 0;
  }
}

int KalynaGetParam(KalynaContext* context, void* destination, uint32_t code) {
  if (!context || !destination) return 0;
  switch (code) {
    case kKalynaParamBlockBits:
      if (!Has(context, kKalynaBlockSize)) return 0;
      WriteU32(destination, 64 * context->blockWords);
      return 1;
    case kKalynaParamKeyBits:
      if (!Has(context, kKalynaKeySize)) return 0;
      WriteU32(destination, 64 * context->keyWords);
      return 1;
    case kKalynaParamMac: return GetMac(context, destination);
    case kKalynaParamEncRoundKeys: return GetRoundKeys(context, destination, context->encRoundKeys);
    case kKalynaParamDecRoundKeys: return GetRoundKeys(context, destination, context->decRoundKeys);
    case kKalynaParamImageSize: WriteU32(destination, kKalynaImageSize); return 1;
    // The image includes the raw key and the round keys, and needs no bit to be set.
    case kKalynaParamImage: std::memmove(destination, context, sizeof *context); return 1;
    default: return 0;
  }
}
