// The built-in curves hold together: each compressed base point, expanded in
// the curve's own basis, is a point of the curve whose order is n.
#include <gtest/gtest.h>

#include <memory>

#include "containers/parameters/csp_parameters.h"
#include "tests/containers/parameters/binary_field.h"

namespace {

struct AffinePoint {
  Element x;
  Element y;
};

Element Scaled(const BinaryField& field, uint32_t a) { return a != 0 ? field.One() : field.Zero(); }

// The compressed form of DSTU 4145-2002 expanded: k = bit 0 of p; x = p with
// bit 0 made so that Tr(x) = a; z solves z^2 + z = x + a + b/x^2 with Tr(z) = k;
// y = z x.
AffinePoint Expand(const BinaryField& field, const CurveParameters& curve, const CurveBasePoint& point) {
  Element x = field.FromWords(point.p);
  const bool k = field.Bit(x, 0);
  if (field.Trace(x) != (curve.a != 0)) field.FlipBit(&x, 0);
  const Element b = field.FromWords(curve.b);
  const Element w = field.Add(field.Add(x, Scaled(field, curve.a)), field.Multiply(b, field.Inverse(field.Square(x))));
  Element z = field.HalfTrace(w);
  if (field.Trace(z) != k) z = field.Add(z, field.One());
  return {x, field.Multiply(z, x)};
}

bool OnCurve(const BinaryField& field, const CurveParameters& curve, const AffinePoint& p) {
  const Element x2 = field.Square(p.x);
  const Element left = field.Add(field.Square(p.y), field.Multiply(p.x, p.y));
  Element right = field.Add(field.Multiply(x2, p.x), field.FromWords(curve.b));
  if (curve.a != 0) right = field.Add(right, x2);
  return left == right;
}

// scalar * P = O for the point P of x coordinate x (not zero), by the
// x-only Montgomery ladder of Lopez and Dahab: (X1:Z1) = kP and
// (X2:Z2) = (k + 1)P throughout; kP is O exactly when Z1 is zero.
bool ScalarKillsPoint(const BinaryField& field, const Element& b, const Element& x, const uint32_t* scalar,
                      uint32_t bits) {
  Element x1 = x, z1 = field.One();
  Element x2 = field.Add(field.Square(field.Square(x)), b), z2 = field.Square(x);
  auto add = [&](Element* xa, Element* za, const Element& xb, const Element& zb) {
    const Element t1 = field.Multiply(*xa, zb), t2 = field.Multiply(xb, *za);
    *za = field.Square(field.Add(t1, t2));
    *xa = field.Add(field.Multiply(x, *za), field.Multiply(t1, t2));
  };
  auto twice = [&](Element* xa, Element* za) {
    const Element xx = field.Square(*xa), zz = field.Square(*za);
    *xa = field.Add(field.Square(xx), field.Multiply(b, field.Square(zz)));
    *za = field.Multiply(xx, zz);
  };
  for (int i = static_cast<int>(bits) - 2; i >= 0; --i) {
    if ((scalar[i / 32] >> (i % 32)) & 1) {
      add(&x1, &z1, x2, z2);
      twice(&x2, &z2);
    } else {
      add(&x2, &z2, x1, z1);
      twice(&x1, &z1);
    }
  }
  return field.IsZero(z1);
}

std::unique_ptr<BinaryField> FieldOf(uint32_t polynomialBasis, const CurveParameters& curve) {
  if (polynomialBasis != 0) return std::make_unique<PolynomialBasisField>(curve.m, curve.k1, curve.k2, curve.k3);
  return std::make_unique<NormalBasisField>(curve.m);
}

struct CurveIndex {
  uint32_t polynomialBasis;
  uint32_t index;
};

class BuiltInCurve : public ::testing::TestWithParam<CurveIndex> {};

TEST_P(BuiltInCurve, BasePointExpandsToAPointOfOrderN) {
  CSPParameters parameters;
  CurveParameters curve;
  CurveBasePoint point;
  ASSERT_EQ(parameters.GetStandardCurve(GetParam().polynomialBasis, GetParam().index, &curve, &point), 1);
  const std::unique_ptr<BinaryField> field = FieldOf(GetParam().polynomialBasis, curve);
  const AffinePoint p = Expand(*field, curve, point);
  ASSERT_FALSE(field->IsZero(p.x));
  EXPECT_TRUE(OnCurve(*field, curve, p));
  const Element b = field->FromWords(curve.b);
  EXPECT_TRUE(ScalarKillsPoint(*field, b, p.x, point.n, point.nBits));
  // n is odd: n - 1 leaves -P, which is not O, so the ladder does not just answer yes.
  uint32_t nMinusOne[VX_CURVE_WORDS];
  std::copy(point.n, point.n + VX_CURVE_WORDS, nMinusOne);
  ASSERT_EQ(nMinusOne[0] & 1, 1u);
  nMinusOne[0] ^= 1;
  EXPECT_FALSE(ScalarKillsPoint(*field, b, p.x, nMinusOne, point.nBits));
}

std::vector<CurveIndex> EveryCurve() {
  std::vector<CurveIndex> all;
  for (uint32_t i = 0; i < 10; ++i) all.push_back({1, i});
  for (uint32_t i = 0; i < 5; ++i) all.push_back({0, i});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Every, BuiltInCurve, ::testing::ValuesIn(EveryCurve()),
                         [](const ::testing::TestParamInfo<CurveIndex>& info) {
                           return std::string(info.param.polynomialBasis != 0 ? "Polynomial" : "Normal") +
                                  std::to_string(info.param.index);
                         });

TEST(NormalBasisArithmetic, SquaringIsARotationAndOneHasEveryBitSet) {
  for (uint32_t m : {173u, 179u, 191u, 233u, 431u}) {
    const NormalBasisField field(m);
    ASSERT_TRUE(field.IsBasis()) << m;
    Element a = field.FromHex("1D3C5B7A99B8D7F6E5");
    field.FlipBit(&a, m - 1);
    EXPECT_EQ(field.Square(a), field.Multiply(a, a)) << m;
    EXPECT_EQ(field.Multiply(a, field.One()), a) << m;
    EXPECT_EQ(field.Multiply(a, field.Inverse(a)), field.One()) << m;
    EXPECT_TRUE(field.Trace(field.One())) << m;  // m is odd
  }
}

TEST(PolynomialBasisArithmetic, InverseAndHalfTraceSolveTheirEquations) {
  const PolynomialBasisField field(163, 7, 6, 3);
  Element a = field.FromHex("2E2F85F5DD74CE983A5C4237229DAF8A3F35823BE");
  EXPECT_EQ(field.Multiply(a, field.Inverse(a)), field.One());
  if (field.Trace(a)) a = field.Add(a, field.One());
  const Element z = field.HalfTrace(a);
  EXPECT_EQ(field.Add(field.Square(z), z), a);
}

}  // namespace
