// The host's domain-parameter records (CurveParameters, CurveBasePoint) in
// and out of the token's ParameterBlock. The block's numbers are the first
// 72 bytes of the records' 76-byte numbers; a missing record leaves its
// fields of the block zero and takes no part in a comparison.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"
#include "transport/protocol/parameter_block.h"

// The whole block zeroed, then m, k1, k2, k3, A, cofactor and B from the
// curve, n and P from the point. Either record may be nullptr.
ParameterBlock PackParameterBlock(const CurveParameters* curve, const CurveBasePoint* point);

// True when every field that the given records fill equals the block's
// (also when neither record is given).
bool ParameterBlockEquals(const CurveParameters* curve, const CurveBasePoint* point,
                          const ParameterBlock& block);

// Each given record is zeroed whole and filled from the block: the last 4
// bytes of b, n and p and the point's nBits stay zero.
void UnpackParameterBlock(const ParameterBlock& block, CurveParameters* curve,
                          CurveBasePoint* point);
