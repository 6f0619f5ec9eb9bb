/*
 * Computes in the binary field of 2^m elements, held as bit vectors in 64-bit words with bit 0
 * lowest, in a polynomial or a normal basis. Both Multiply methods form a carry-less product and
 * then reduce it in their own way. Trace, Inverse and HalfTrace are written once, on top of Add,
 * Multiply and Square, and so serve either basis.
 */
#include "tests/containers/parameters/binary_field.h"

#include <set>

namespace {

// dst ^= src << shift, over as many words as dst has.
void XorShifted(Element* dst, const Element& src, uint32_t shift) {
  // A shift of 70 moves by one whole word and 6 bits.
  const size_t wordShift = shift / 64;
  const uint32_t bitShift = shift % 64;
  for (size_t i = 0; i < src.size() && i + wordShift < dst->size(); ++i) {
    (*dst)[i + wordShift] ^= src[i] << bitShift;
    // The bits pushed out of a word go into the next one. With bitShift 0 there are none, and a
    // shift by 64 would be undefined.
    if (bitShift != 0 && i + wordShift + 1 < dst->size()) (*dst)[i + wordShift + 1] ^= src[i] >> (64 - bitShift);
  }
}

bool BitOf(const Element& a, uint32_t i) { return ((a[i / 64] >> (i % 64)) & 1) != 0; }
void Flip(Element* a, uint32_t i) { (*a)[i / 64] ^= uint64_t{1} << (i % 64); }

// The carry-less product of two bit vectors of `bits` bits, 2 * bits wide.
Element CarrylessProduct(const Element& a, const Element& b, uint32_t bits) {
  Element product((2 * bits + 63) / 64, 0);
  for (uint32_t i = 0; i < bits; ++i) {
    if (BitOf(a, i)) XorShifted(&product, b, i);
  }
  return product;
}

}  // namespace

Element BinaryField::Add(const Element& a, const Element& b) const {
  Element sum = a;
  for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= b[i];
  return sum;
}

bool BinaryField::IsZero(const Element& a) const {
  for (uint64_t word : a) {
    if (word != 0) return false;
  }
  return true;
}

// Adds a, a^2, a^4 and so on, m terms in all. The sum is the field's 0 or 1, and since 1 is all
// ones in the normal basis, the test is for nonzero instead of for one bit.
bool BinaryField::Trace(const Element& a) const {
  Element sum = Zero();
  Element conjugate = a;
  for (uint32_t i = 0; i < m_; ++i, conjugate = Square(conjugate)) sum = Add(sum, conjugate);
  return !IsZero(sum);
}

// Each step turns a^(2^k - 1) into a^(2^(k+1) - 1), and the last squaring gives a^(2^m - 2), the
// inverse of a nonzero a. For m = 3 that is a, a^3, a^6, with a^7 = 1. Zero gives zero.
Element BinaryField::Inverse(const Element& a) const {
  Element power = a;  // a^(2^k - 1), k = 1 first
  for (uint32_t k = 1; k < m_ - 1; ++k) power = Multiply(Square(power), a);
  return Square(power);
}

// Adds a^(4^i) for i from 0 to (m - 1) / 2. For odd m the result z satisfies z^2 + z = a whenever
// the trace of a is 0.
Element BinaryField::HalfTrace(const Element& a) const {
  Element sum = Zero();
  Element term = a;
  for (uint32_t i = 0; i <= (m_ - 1) / 2; ++i, term = Square(Square(term))) sum = Add(sum, term);
  return sum;
}

Element BinaryField::FromWords(const uint32_t* words) const {
  Element a = Zero();
  for (uint32_t i = 0; i < m_; ++i) {
    if ((words[i / 32] >> (i % 32)) & 1) Flip(&a, i);
  }
  return a;
}

Element BinaryField::FromHex(const std::string& hex) const {
  Element a = Zero();
  uint32_t bit = 0;
  // Starts from the last digit, which holds the lowest bits: "1A" sets bits 1, 3 and 4.
  for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit) {
    const uint32_t value = static_cast<uint32_t>(std::stoul(std::string(1, *digit), nullptr, 16));
    for (int k = 0; k < 4; ++k, ++bit) {
      if ((value >> k) & 1) Flip(&a, bit);
    }
  }
  return a;
}

PolynomialBasisField::PolynomialBasisField(uint32_t m, uint32_t k1, uint32_t k2, uint32_t k3) : BinaryField(m) {
  // A zero exponent means an absent term, so k2 = k3 = 0 gives x^m + x^k1 + 1. The constant term
  // is added once, after the loop.
  for (uint32_t k : {k1, k2, k3}) {
    if (k != 0) lowExponents_.push_back(k);
  }
  lowExponents_.push_back(0);
}

Element PolynomialBasisField::One() const {
  Element one = Zero();
  one[0] = 1;
  return one;
}

Element PolynomialBasisField::Multiply(const Element& a, const Element& b) const {
  Element product = CarrylessProduct(a, b, m());
  // Replaces x^k by x^(k-m) times the low terms, from the top down, because a fold can set bits
  // that are still at or above m. With m = 163 and a low exponent 7, bit 324 folds to 168, which
  // is folded in its turn.
  for (uint32_t k = 2 * m() - 2; k >= m(); --k) {
    if (!BitOf(product, k)) continue;
    Flip(&product, k);
    for (uint32_t low : lowExponents_) Flip(&product, k - m() + low);
  }
  product.resize(Zero().size());
  return product;
}

// Coordinate i stands for g^e + g^-e, where g^(2m+1) = 1 and e is 2^(m-1-i) modulo 2m + 1, folded
// into 1..m. For m = 3 the exponents are 3, 2, 1.
NormalBasisField::NormalBasisField(uint32_t m) : BinaryField(m), ring_(2 * m + 1), exponent_(m) {
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t power = 1;  // 2^(m-1-i) modulo 2m + 1
    for (uint32_t e = 0; e < m - 1 - i; ++e) power = power * 2 % ring_;
    exponent_[i] = power <= m ? power : ring_ - power;
  }
}

// The exponents must be 1..m, each once. For m = 4 they are 1, 4, 2, 1, so there is no such basis.
bool NormalBasisField::IsBasis() const {
  const std::set<uint32_t> seen(exponent_.begin(), exponent_.end());
  return seen.size() == m() && *seen.begin() == 1 && *seen.rbegin() == m();
}

Element NormalBasisField::One() const {
  Element one = Zero();
  for (uint32_t i = 0; i < m(); ++i) Flip(&one, i);
  return one;
}

Element NormalBasisField::Multiply(const Element& a, const Element& b) const {
  auto toRing = [&](const Element& x) {
    Element g((ring_ + 63) / 64, 0);
    for (uint32_t i = 0; i < m(); ++i) {
      if (BitOf(x, i)) {
        Flip(&g, exponent_[i]);
        Flip(&g, ring_ - exponent_[i]);
      }
    }
    return g;
  };
  const Element wide = CarrylessProduct(toRing(a), toRing(b), ring_);
  Element g((ring_ + 63) / 64, 0);
  // g^ring_ is 1, so exponents wrap around, and terms that meet cancel in pairs.
  for (uint32_t k = 0; k < 2 * ring_; ++k) {
    if (BitOf(wide, k)) Flip(&g, k % ring_);
  }
  // 1 = g + g^2 + ... + g^(2m), since g is a root of 1 + g + ... + g^(2m).
  if (BitOf(g, 0)) {
    // Flipping every power adds 0 and clears the constant term, which no coordinate can express.
    // What is left is symmetric in e and -e, so one bit of each pair gives the coordinate.
    for (uint32_t k = 0; k < ring_; ++k) Flip(&g, k);
  }
  Element product = Zero();
  for (uint32_t i = 0; i < m(); ++i) {
    if (BitOf(g, exponent_[i])) Flip(&product, i);
  }
  return product;
}

// Squaring doubles every exponent, which takes coordinate i + 1 to i and coordinate 0 round to m -
// 1, so no multiplication is needed.
Element NormalBasisField::Square(const Element& a) const {
  Element rotated = Zero();
  for (uint32_t i = 0; i < m(); ++i) {
    if (BitOf(a, (i + 1) % m())) Flip(&rotated, i);
  }
  return rotated;
}
