// The 571-bit curve of the named parameter set "1.3.6.1.4.1.61837.2.1.1":
// a = 1, field polynomial t^571 + t^10 + t^5 + t^2 + 1, cofactor 2, and the
// coefficient b and order n of the curve B-571 of FIPS 186; the base point
// is in the compressed form of DSTU 4145-2002.
#pragma once

#include "include/vtoknerit1c.h"

inline constexpr char kNamedCurve571Oid[] = "1.3.6.1.4.1.61837.2.1.1";

extern const CurveParameters kNamedCurve571;
extern const CurveBasePoint kNamedCurve571Point;
