// The five block/key variants and their functions.
#pragma once

#include <cstdint>

#include "crypto/kalyna/block_transforms.h"
#include "crypto/kalyna/key_schedule.h"

struct KalynaVariant {
  uint32_t blockWords;
  uint32_t keyWords;
  uint32_t roundKeyCount;  // rounds + 1
  KalynaExpandKeyFn expandKey;
  KalynaDecryptKeysFn deriveDecryptKeys;
  KalynaEncryptBlockFn encryptBlock;
  KalynaDecryptBlockFn decryptBlock;
};

constexpr uint32_t kKalynaVariantCount = 5;

// The variant numbered 1..5 (as kept in a context's function slots), or none.
const KalynaVariant* KalynaVariantByNumber(uint32_t number);

// The number (1..5) of the variant for these sizes in 64-bit words, or 0.
uint32_t KalynaVariantNumber(uint32_t blockWords, uint32_t keyWords);
