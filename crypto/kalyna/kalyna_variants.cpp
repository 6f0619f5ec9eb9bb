// The variant table.
#include "crypto/kalyna/kalyna_variants.h"

namespace {

// Each row gives block words, key words and round-key count, then the four functions. A row's
// position plus one is the number kept in a context's function slots, so reordering rows changes
// what those numbers mean.
const KalynaVariant kVariants[kKalynaVariantCount] = {
    {2, 2, 11, KalynaExpandKey128x128, KalynaDecryptKeys128x128, KalynaEncryptBlock128x128,
     KalynaDecryptBlock128x128},
    {2, 4, 15, KalynaExpandKey128x256, KalynaDecryptKeys128x256, KalynaEncryptBlock128x256,
     KalynaDecryptBlock128x256},
    {4, 4, 15, KalynaExpandKey256x256, KalynaDecryptKeys256x256, KalynaEncryptBlock256x256,
     KalynaDecryptBlock256x256},
    {4, 8, 19, KalynaExpandKey256x512, KalynaDecryptKeys256x512, KalynaEncryptBlock256x512,
     KalynaDecryptBlock256x512},
    {8, 8, 19, KalynaExpandKey512x512, KalynaDecryptKeys512x512, KalynaEncryptBlock512x512,
     KalynaDecryptBlock512x512},
};

}  // namespace

// Number 0 is the empty slot and gives null, as does a number past the table.
const KalynaVariant* KalynaVariantByNumber(uint32_t number) {
  if (number == 0 || number > kKalynaVariantCount) return nullptr;
  return &kVariants[number - 1];
}

// Sizes 4 and 8 match the fourth row and give 4.
uint32_t KalynaVariantNumber(uint32_t blockWords, uint32_t keyWords) {
  for (uint32_t i = 0; i < kKalynaVariantCount; ++i) {
    if (kVariants[i].blockWords == blockWords && kVariants[i].keyWords == keyWords) return i + 1;
  }
  return 0;
}
