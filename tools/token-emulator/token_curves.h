// The curves a token signs and agrees keys on: the ten standard DSTU
// 4145-2002 curves over GF(2^m) in polynomial basis, by index. Numbers are
// hexadecimal, most significant digit first; bit i of a field element is the
// coefficient of t^i.
#pragma once

#include <cstddef>

namespace token_emulator {

struct CurveRecord {
  int m;                 // field degree
  int middle[3];         // the field polynomial's other exponents (t^m + ... + 1), 0 ends the list
  int a;                 // 0 or 1
  const char* b;
  const char* n;         // order of the base point
  const char* x;         // base point
  const char* y;
};

inline constexpr size_t kStandardCurveCount = 10;
extern const CurveRecord kStandardCurves[kStandardCurveCount];

}  // namespace token_emulator
