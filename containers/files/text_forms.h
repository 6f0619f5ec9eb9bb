// The two text forms, parsed from memory.
//
// DKE text: one label, then 128 hexadecimal numbers, the 16 entries of row
// 0, then of row 1, ..., row 7; only the low four bits of a number count.
//
// Curve text: two labels, m (decimal), label, a (decimal), label, b as
// ceil(m/32) hexadecimal words (least significant first), then label and
// decimal for each of k1, k2, k3 and cofactor, then label and the words of
// p, label and the words of n, then a DKE text section. nBits reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/vtoknerit1c.h"

class TextScanner;

// Largest text file read (a larger one is refused).
inline constexpr uint32_t kTextFileCapacity = 1u << 20;

// Zeroes the table, then fills it from the text. Numbers that cannot be
// read leave their entries zero.
void ParseDKEText(const uint8_t* text, size_t size, DKE* table);

// Zeroes the three records, then fills them from the text. Numbers that
// cannot be read leave their fields zero. False, with the records zeroed,
// when m exceeds the 608 bits a record holds.
bool ParseCurveText(const uint8_t* text, size_t size, CurveParameters* curve, CurveBasePoint* point,
                    DKE* table);

// The DKE section that ends both forms.
void ScanDKESection(TextScanner* scanner, DKE* table);
