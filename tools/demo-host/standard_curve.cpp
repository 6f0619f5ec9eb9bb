/*
 * Fills the caller's curve and base-point records with fixed constants for one binary-field curve,
 * replacing whatever they held.
 */
#include "tools/demo-host/standard_curve.h"

#include <cstring>

namespace {

// f(t) = t^257 + t^12 + 1, a = 0, cofactor 4; words least significant first.
constexpr uint32_t kB[] = {0xDBE3BE10, 0x1F9EEA6A, 0x458C5786, 0xFF9425C1, 0xA7942394,
                           0x18F938D7, 0x0115657E, 0xCEF49472, 0x00000001};
// The base point, compressed, and its order n (256 bits).
constexpr uint32_t kP[] = {0xD8D20FB6, 0x34A9E8DC, 0x1B10C623, 0x7AC491CA, 0x306C7E00,
                           0x55CD260B, 0x7D0E9B6C, 0x2A29EF20, 0x00000000};
constexpr uint32_t kN[] = {0x907D470D, 0xD3E17714, 0xF182E987, 0x6759213A, 0x00000000,
                           0x00000000, 0x00000000, 0x80000000, 0x00000000};

}  // namespace

void StandardCurve257(CurveParameters* curve, CurveBasePoint* point) {
  // Clearing first leaves every field not set below at zero, k2 and k3 among them: the reduction
  // polynomial has a single middle term, so only k1 is needed.
  std::memset(curve, 0, sizeof *curve);
  std::memset(point, 0, sizeof *point);
  curve->a = 0;
  std::memcpy(curve->b, kB, sizeof kB);
  curve->m = 257;
  curve->k1 = 12;
  curve->cofactor = 4;
  std::memcpy(point->p, kP, sizeof kP);
  std::memcpy(point->n, kN, sizeof kN);
  point->nBits = 256;
}
