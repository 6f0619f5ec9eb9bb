// The built-in DSTU 4145-2002 curves, each with its display name and object
// identifier.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

// Size of the slot that holds a name or an identifier, terminating zero included.
inline constexpr uint32_t kCurveTextSlotSize = 128;

struct StandardCurve {
  CurveParameters curve;
  CurveBasePoint point;
  char name[kCurveTextSlotSize];        // code page 1251, e.g. "ПБ, 163 біта"
  char identifier[kCurveTextSlotSize];  // e.g. "1.2.804.2.1.1.1.1.3.1.1.2.0"
};

// A nonzero polynomialBasis selects the polynomial-basis curves (index 0 to
// 9), zero the normal-basis curves (index 0 to 4). Answers nullptr for an
// index outside the table.
const StandardCurve* StandardCurveAt(uint32_t polynomialBasis, uint32_t index);
