// The compression functions of the 512-bit and the 1024-bit state.
#pragma once

#include <cstdint>

// 8 columns, 10 rounds.
void KupynaCompress512(const uint64_t tables[8][256], const uint8_t* block, uint64_t* state);

// 16 columns, 14 rounds.
void KupynaCompress1024(const uint64_t tables[8][256], const uint8_t* block, uint64_t* state);
