// Two copies of the polynomial-basis curves on purpose: the plug-in's and the
// token emulator's. Each must agree with the other, so a typo in either shows.
#include <gtest/gtest.h>

#include "containers/parameters/csp_parameters.h"
#include "tests/containers/parameters/binary_field.h"
#include "tools/token-emulator/token_curves.h"

namespace {

// The words of an m-bit value beyond ceil(m/32) - 1 are zero.
void ExpectZeroAbove(const uint32_t* words, uint32_t m, const char* what) {
  for (uint32_t i = (m + 31) / 32; i < VX_CURVE_WORDS; ++i) EXPECT_EQ(words[i], 0u) << what << " word " << i;
}

TEST(EmulatorCurves, EveryPolynomialBasisCurveMatchesTheEmulatorsCopy) {
  CSPParameters parameters;
  for (uint32_t i = 0; i < token_emulator::kStandardCurveCount; ++i) {
    SCOPED_TRACE(i);
    const token_emulator::CurveRecord& theirs = token_emulator::kStandardCurves[i];
    CurveParameters curve;
    CurveBasePoint point;
    ASSERT_EQ(parameters.GetStandardCurve(1, i, &curve, &point), 1);
    EXPECT_EQ(curve.m, static_cast<uint32_t>(theirs.m));
    EXPECT_EQ(curve.a, static_cast<uint32_t>(theirs.a));
    EXPECT_EQ(curve.k1, static_cast<uint32_t>(theirs.middle[0]));
    EXPECT_EQ(curve.k2, static_cast<uint32_t>(theirs.middle[1]));
    EXPECT_EQ(curve.k3, static_cast<uint32_t>(theirs.middle[2]));
    const PolynomialBasisField field(curve.m, curve.k1, curve.k2, curve.k3);
    EXPECT_EQ(field.FromWords(curve.b), field.FromHex(theirs.b));
    EXPECT_EQ(field.FromWords(point.n), field.FromHex(theirs.n));
    ExpectZeroAbove(curve.b, curve.m, "b");
    ExpectZeroAbove(point.n, curve.m, "n");
    ExpectZeroAbove(point.p, curve.m, "p");
    // The compressed point is the emulator's x with bit 0 replaced.
    Element x = field.FromWords(point.p);
    const Element theirX = field.FromHex(theirs.x);
    if (field.Bit(x, 0) != field.Bit(theirX, 0)) field.FlipBit(&x, 0);
    EXPECT_EQ(x, theirX);
  }
}

}  // namespace
