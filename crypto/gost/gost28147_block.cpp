// Single-block transforms and the expansion of a packed S-box table.
#include "crypto/gost/gost28147.h"

#include "common/byte_order.h"
#include "crypto/gost/gost28147_rounds.h"

// Entry x of table t substitutes both nibbles of byte t: the high one through
// the high nibbles of the row, the low one through the low nibbles. The
// rotation distributes over the OR, so each table is one OR of a rotated
// high part and a rotated low part.
void Gost28147ExpandSBox(const uint8_t dke[64], uint32_t tables[4][256]) {
  for (unsigned t = 0; t < 4; ++t) {
    const uint8_t* row = dke + 16 * t;
    const unsigned shift = (8 * t + 11) & 31;  // 11, 19, 27, 3
    uint32_t high[16], low[16];
    for (unsigned n = 0; n < 16; ++n) {
      const uint32_t h = row[n] & 0xF0u, l = row[n] & 0x0Fu;
      high[n] = (h << shift) | (h >> (32 - shift));
      low[n] = (l << shift) | (l >> (32 - shift));
    }
    for (unsigned x = 0; x < 256; ++x) tables[t][x] = high[x >> 4] | low[x & 0x0F];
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
