// The 64-byte binary form of a DKE table: rows 0 to 7, 8 bytes each; byte j
// of a row holds entry 2j in its high four bits and entry 2j+1 in its low
// four bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/vtoknerit1c.h"

void DKEToBinary(const DKE& table, uint8_t* binary);

// Zeroes the table, then fills it when size is exactly 64.
bool DKEFromBinary(const uint8_t* binary, size_t size, DKE* table);
