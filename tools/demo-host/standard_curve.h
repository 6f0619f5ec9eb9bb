// The curve the demo host makes its key pairs on: the standard DSTU
// 4145-2002 curve of 257 bits in polynomial basis (1.2.804.2.1.1.1.1.3.1.1.2.6),
// in the host's records.
#pragma once

#include "include/vtoknerit1c.h"

void StandardCurve257(CurveParameters* curve, CurveBasePoint* point);
