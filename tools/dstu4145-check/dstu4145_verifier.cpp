#include "tools/dstu4145-check/dstu4145_verifier.h"

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <vector>

namespace dstu4145_check {
namespace {

constexpr size_t kScalarSize = 72;

// One BIGNUM for the life of a scope.
struct Number {
  Number() : value(BN_new()) {}
  ~Number() { BN_free(value); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  BIGNUM* value;
};

struct Point {
  explicit Point(const EC_GROUP* group) : value(EC_POINT_new(group)) {}
  ~Point() { EC_POINT_free(value); }
  Point(const Point&) = delete;
  Point& operator=(const Point&) = delete;
  EC_POINT* value;
};

std::vector<uint8_t> WordsToBytes(const uint32_t* words, size_t byteCount) {
  std::vector<uint8_t> bytes(byteCount);
  for (size_t i = 0; i < byteCount; ++i) {
    bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  }
  return bytes;
}

}  // namespace

struct Verifier::Curve {
  int m = 0;
  int traceOfA = 0;
  Number polynomial, a, b, n;
  BN_CTX* context = BN_CTX_new();
  EC_GROUP* group = nullptr;
  EC_POINT* base = nullptr;

  ~Curve() {
    EC_POINT_free(base);
    EC_GROUP_free(group);
    BN_CTX_free(context);
  }

  size_t FieldBytes() const { return static_cast<size_t>(m + 7) / 8; }

  // tr(v) = v + v^2 + v^4 + ... + v^(2^(m-1)), which is 0 or 1.
  int Trace(const BIGNUM* v) const {
    Number term, sum;
    BN_copy(term.value, v);
    BN_copy(sum.value, v);
    for (int i = 1; i < m; ++i) {
      BN_GF2m_mod_sqr(term.value, term.value, polynomial.value, context);
      BN_GF2m_add(sum.value, sum.value, term.value);
    }
    return BN_is_one(sum.value) ? 1 : 0;
  }

  // The standard's decompression: bit 0 of x is the one that gives
  // tr(x) = tr(a) (so that the point lies in the subgroup of odd order);
  // z solves z^2 + z = x + a + b / x^2 and is taken with tr(z) equal to the
  // bit the compressed form carried; y = z x.
  bool Decompress(const uint8_t* compressed, EC_POINT* out) const {
    Number x, y;
    BN_lebin2bn(compressed, static_cast<int>(FieldBytes()), x.value);
    if (BN_num_bits(x.value) > m) return false;
    if (BN_is_zero(x.value)) {
      if (!BN_GF2m_mod_sqrt(y.value, b.value, polynomial.value, context)) return false;
    } else {
      const int carried = BN_is_bit_set(x.value, 0);
      BN_clear_bit(x.value, 0);
      if (Trace(x.value) != traceOfA) BN_set_bit(x.value, 0);
      Number square, quotient, v, z;
      BN_GF2m_mod_sqr(square.value, x.value, polynomial.value, context);
      if (!BN_GF2m_mod_div(quotient.value, b.value, square.value, polynomial.value, context)) {
        return false;
      }
      BN_GF2m_add(v.value, x.value, quotient.value);
      BN_GF2m_add(v.value, v.value, a.value);
      if (!BN_GF2m_mod_solve_quad(z.value, v.value, polynomial.value, context)) return false;
      if (Trace(z.value) != carried) BN_GF2m_add(z.value, z.value, BN_value_one());
      BN_GF2m_mod_mul(y.value, z.value, x.value, polynomial.value, context);
    }
    return EC_POINT_set_affine_coordinates(group, out, x.value, y.value, context) == 1 &&
           EC_POINT_is_on_curve(group, out, context) == 1;
  }

  bool HasOrderN(const EC_POINT* point) const {
    Point product(group);
    return EC_POINT_mul(group, product.value, nullptr, point, n.value, context) == 1 &&
           EC_POINT_is_at_infinity(group, product.value) == 1 &&
           EC_POINT_is_at_infinity(group, point) == 0;
  }
};

Verifier::Verifier(const CurveParameters& curve, const CurveBasePoint& point)
    : curve_(std::make_unique<Curve>()) {
  Curve& c = *curve_;
  c.m = static_cast<int>(curve.m);
  if (c.m == 0 || c.context == nullptr) return;
  for (uint32_t bit : {curve.m, curve.k1, curve.k2, curve.k3, 0u}) BN_set_bit(c.polynomial.value, static_cast<int>(bit));
  BN_set_word(c.a.value, curve.a);
  c.traceOfA = curve.a & 1 ? (c.m & 1) : 0;
  const std::vector<uint8_t> b = WordsToBytes(curve.b, c.FieldBytes());
  BN_lebin2bn(b.data(), static_cast<int>(b.size()), c.b.value);
  const std::vector<uint8_t> n = WordsToBytes(point.n, kScalarSize);
  BN_lebin2bn(n.data(), static_cast<int>(n.size()), c.n.value);
  c.group = EC_GROUP_new_curve_GF2m(c.polynomial.value, c.a.value, c.b.value, c.context);
  if (c.group == nullptr) return;
  EC_POINT* base = EC_POINT_new(c.group);
  const std::vector<uint8_t> compressed = WordsToBytes(point.p, c.FieldBytes());
  Number cofactor;
  BN_set_word(cofactor.value, curve.cofactor);
  if (base != nullptr && c.Decompress(compressed.data(), base) &&
      EC_GROUP_set_generator(c.group, base, c.n.value, cofactor.value) == 1 && c.HasOrderN(base)) {
    c.base = base;
  } else {
    EC_POINT_free(base);
  }
}

Verifier::~Verifier() = default;

bool Verifier::ready() const { return curve_->base != nullptr; }

bool Verifier::KeyIsValid(const uint8_t* publicKey) const {
  if (!ready()) return false;
  Point key(curve_->group);
  return curve_->Decompress(publicKey, key.value) && curve_->HasOrderN(key.value);
}

bool Verifier::Verify(const uint8_t* publicKey, const uint8_t hash[32],
                      const uint8_t signature[144]) const {
  if (!ready()) return false;
  const Curve& c = *curve_;
  Point key(c.group);
  if (!c.Decompress(publicKey, key.value)) return false;
  Number r, s, h;
  BN_lebin2bn(signature, kScalarSize, r.value);
  BN_lebin2bn(signature + kScalarSize, kScalarSize, s.value);
  if (BN_is_zero(r.value) || BN_is_zero(s.value) || BN_cmp(r.value, c.n.value) >= 0 ||
      BN_cmp(s.value, c.n.value) >= 0) {
    return false;
  }
  BN_lebin2bn(hash, 32, h.value);
  if (BN_num_bits(h.value) > c.m) BN_mask_bits(h.value, c.m);
  if (BN_is_zero(h.value)) BN_one(h.value);
  // R = sG + rQ.
  Point sum(c.group);
  if (EC_POINT_mul(c.group, sum.value, s.value, key.value, r.value, c.context) != 1 ||
      EC_POINT_is_at_infinity(c.group, sum.value) == 1) {
    return false;
  }
  Number x, y, product;
  if (EC_POINT_get_affine_coordinates(c.group, sum.value, x.value, y.value, c.context) != 1) {
    return false;
  }
  BN_GF2m_mod_mul(product.value, h.value, x.value, c.polynomial.value, c.context);
  const int kept = BN_num_bits(c.n.value) - 1;
  if (BN_num_bits(product.value) > kept) BN_mask_bits(product.value, kept);
  return BN_cmp(product.value, r.value) == 0;
}

}  // namespace dstu4145_check
