// Field product and table-entry rule.
#include "crypto/kalyna/gf_field.h"
#include "crypto/kalyna/gf_tables.h"

// The extern declarations in gf_tables.h give these const arrays external linkage.
const uint8_t MdsVector[8] = {0x01, 0x05, 0x01, 0x08, 0x06, 0x07, 0x04, 0x01};
const uint8_t InvMdsVector[8] = {0x95, 0x76, 0xA8, 0x2F, 0x49, 0xD7, 0xCA, 0xAD};

// For example, 0x80 times 0x02 shifts out the top bit and gives 0x1D.
uint8_t GfMul(uint8_t a, uint8_t b) { return kalyna_detail::FieldMul(a, b); }

void MdsTableEntry(uint8_t s, const uint8_t vector[8], uint32_t r, uint64_t* out) {
  *out = kalyna_detail::TableEntry(s, vector, r);
}
