// The curves a token signs and agrees keys on: the ten standard DSTU
// 4145-2002 curves over GF(2^m) in polynomial basis, by index 0 to 9, and,
// as index 10, the 571-bit curve of the named parameter set
// 1.3.6.1.4.1.61837.2.1.1 (b and n of FIPS 186 B-571, its own base point).
// Numbers are hexadecimal, most significant digit first; bit i of a field
// element is the coefficient of t^i.
#pragma once

#include <cstddef>

namespace token_emulator {

struct CurveRecord {
  int m;                 // field degree
  int middle[3];         // the field polynomial's other exponents (t^m + ... + 1), 0 ends the list
  int a;                 // 0 or 1
  const char* b;
  const char* n;         // order of the base point
  const char* x;         // base point; when y is null, its compressed form (DSTU 4145-2002)
  const char* y;
};

inline constexpr size_t kStandardCurveCount = 10;
extern const CurveRecord kStandardCurves[kStandardCurveCount];

inline constexpr size_t kCurve571 = 10;
inline constexpr size_t kTokenCurveCount = 11;

// The record of a token curve index, or nullptr.
const CurveRecord* TokenCurve(size_t index);

}  // namespace token_emulator
