// Single-block transforms and the expansion of a packed S-box table.
#include "crypto/gost/gost28147.h"

#include "common/byte_order.h"
#include "crypto/gost/gost28147_rounds.h"

void Gost28147ExpandSBox(const uint8_t dke[64], uint32_t tables[4][256]) {
  for (unsigned t = 0; t < 4; ++t) {
    const uint8_t* row = dke + 16 * t;
    const unsigned shift = (8 * t + 11) & 31;  // 11, 19, 27, 3
    for (unsigned x = 0; x < 256; ++x) {
      uint32_t b = static_cast<uint32_t>((row[x >> 4] & 0xF0) | (row[x & 0x0F] & 0x0F));
      tables[t][x] = (b << shift) | (b >> (32 - shift));
    }
  }
}

void Gost28147EncryptBlock(uint8_t block[8], const uint32_t keyWords[8], const uint32_t tables[4][256]) {
  uint32_t n1 = LoadLe32(block), n2 = LoadLe32(block + 4);
  Gost28147EncryptWords(n1, n2, keyWords, tables);
  StoreLe32(block, n1);
  StoreLe32(block + 4, n2);
}

void Gost28147DecryptBlock(uint8_t block[8], const uint32_t keyWords[8], const uint32_t tables[4][256]) {
  uint32_t n1 = LoadLe32(block), n2 = LoadLe32(block + 4);
  Gost28147DecryptWords(n1, n2, keyWords, tables);
  StoreLe32(block, n1);
  StoreLe32(block + 4, n2);
}
