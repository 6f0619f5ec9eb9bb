// In-place shifts of bit strings held in 64-bit words, and the copying of a
// bit string's first bits. A word holds eight bytes of the string in memory
// order (little-endian loads and stores); within a byte the first bit is the
// most significant.
#pragma once

#include <cstdint>

// Every bit moves s (0 to 7) positions towards the end of the string: the first
// s bits become zero and the bits that pass the end of the last word are lost.
void ShiftBitsForward(uint32_t wordCount, uint64_t* words, uint32_t s);

// Every bit moves s (0 to 7) positions towards the start: the first s bits are
// lost and zeros enter at the end of the last word.
void ShiftBitsBack(uint32_t wordCount, uint64_t* words, uint32_t s);

// Zeroes zeroBytes bytes at destination, then copies the first bitCount bits of
// source there. The bits after them in their last byte stay zero.
void CopyFirstBits(uint8_t* destination, uint32_t zeroBytes, const uint8_t* source,
                   uint32_t bitCount);
