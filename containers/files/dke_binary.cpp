#include "containers/files/dke_binary.h"

#include <cstring>

namespace {

// Entry i of row r of a packed table.
uint8_t Entry(const DKE& table, int row, int i) {
  return static_cast<uint8_t>((table.packed[16 * (row / 2) + i] >> (4 * (row % 2))) & 0x0F);
}

}  // namespace

void DKEToBinary(const DKE& table, uint8_t* binary) {
  for (int row = 0; row < 8; ++row) {
    for (int j = 0; j < 8; ++j) {
      binary[8 * row + j] = static_cast<uint8_t>((Entry(table, row, 2 * j) << 4) | Entry(table, row, 2 * j + 1));
    }
  }
}

bool DKEFromBinary(const uint8_t* binary, size_t size, DKE* table) {
  std::memset(table, 0, sizeof(*table));
  if (size != sizeof(table->packed)) return false;
  for (int row = 0; row < 8; ++row) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t pair = binary[8 * row + i / 2];
      const uint8_t entry = (i % 2 == 0) ? pair >> 4 : pair & 0x0F;
      table->packed[16 * (row / 2) + i] |= static_cast<uint8_t>(entry << (4 * (row % 2)));
    }
  }
  return true;
}
