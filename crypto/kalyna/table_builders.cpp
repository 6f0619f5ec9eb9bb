// Table sets for a caller's own S-box set.
#include "crypto/kalyna/gf_field.h"
#include "crypto/kalyna/gf_tables.h"

using kalyna_detail::SwapHalves;
using kalyna_detail::TableEntry;

// Each S-box must be a permutation of 0 to 255: a repeated value keeps only its last x, and a
// value that never occurs leaves its inverse and decryption entries unwritten.
void KalynaBuildTables(const uint8_t sBoxes[4][256], uint8_t invSBoxesOut[4][256],
                       uint64_t encTablesOut[8][256], uint64_t decTablesOut[8][256]) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint8_t y = sBoxes[i][x];
      invSBoxesOut[i][y] = static_cast<uint8_t>(x);
      const uint64_t enc = TableEntry(y, MdsVector, i);
      encTablesOut[i][x] = enc;
      encTablesOut[i + 4][x] = SwapHalves(enc);
      const uint64_t dec = TableEntry(static_cast<uint8_t>(x), InvMdsVector, i);
      // Stored at the substituted byte y, so one lookup undoes the S-box and applies the inverse
      // mixing.
      decTablesOut[i][y] = dec;
      decTablesOut[i + 4][y] = SwapHalves(dec);
    }
  }
}

void KupynaBuildTables(const uint8_t sBoxes[4][256], uint64_t tablesOut[8][256]) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t x = 0; x < 256; ++x) {
      // Stored at x itself, so every entry is filled even when an S-box repeats values.
      const uint64_t enc = TableEntry(sBoxes[i][x], MdsVector, i);
      tablesOut[i][x] = enc;
      tablesOut[i + 4][x] = SwapHalves(enc);
    }
  }
}
