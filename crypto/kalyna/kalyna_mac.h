// Padding of the last, partial block of a bit string for the MAC.
#pragma once

#include <cstdint>

// With n = 64 * blockWords and r = bitLength mod n, writes to dest (one
// block) the first r bits of block bitLength / n of src, then a 1 bit, then
// zeros to the end of the block. Reads no byte of src beyond the first
// ceil(bitLength / 8). Does nothing when r is 0.
//
// src is read-only, so there is no padding where the block lies: with no
// dest nothing is read or written.
void KalynaPadLastBlock(uint8_t* dest, const uint8_t* src, uint64_t bitLength, uint32_t blockWords);
