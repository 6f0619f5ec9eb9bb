// GF(2^m) arithmetic for the tests, written for them: polynomial basis with
// a trinomial or pentanomial, and the type II optimal normal basis. An
// element is a bit vector in 64-bit words, bit i meaning what it means in
// the curve records of that basis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Element = std::vector<uint64_t>;

class BinaryField {
 public:
  explicit BinaryField(uint32_t m) : m_(m), words_((m + 63) / 64) {}
  virtual ~BinaryField() = default;

  uint32_t m() const { return m_; }
  Element Zero() const { return Element(words_, 0); }
  virtual Element One() const = 0;
  virtual Element Multiply(const Element& a, const Element& b) const = 0;
  virtual Element Square(const Element& a) const { return Multiply(a, a); }

  Element Add(const Element& a, const Element& b) const;
  bool IsZero(const Element& a) const;
  // The trace, computed as the sum of the m conjugates a^(2^i).
  bool Trace(const Element& a) const;
  // a^(2^m - 2); zero for zero.
  Element Inverse(const Element& a) const;
  // The sum of a^(2^(2i)) for i = 0 to (m - 1) / 2: for odd m and a of trace
  // 0, a root z of z^2 + z = a.
  Element HalfTrace(const Element& a) const;

  // From a record's 32-bit words, least significant first.
  Element FromWords(const uint32_t* words) const;
  // From hexadecimal, most significant digit first.
  Element FromHex(const std::string& hex) const;
  bool Bit(const Element& a, uint32_t i) const { return ((a[i / 64] >> (i % 64)) & 1) != 0; }
  void FlipBit(Element* a, uint32_t i) const { (*a)[i / 64] ^= uint64_t{1} << (i % 64); }

 private:
  uint32_t m_;
  size_t words_;
};

// Bit i is the coefficient of t^i; reduction by t^m + t^k1 + t^k2 + t^k3 + 1
// (k2 = k3 = 0 for a trinomial).
class PolynomialBasisField : public BinaryField {
 public:
  PolynomialBasisField(uint32_t m, uint32_t k1, uint32_t k2, uint32_t k3);
  Element One() const override;
  Element Multiply(const Element& a, const Element& b) const override;

 private:
  std::vector<uint32_t> lowExponents_;  // k1, k2, k3 that are present, and 0
};

// Bit i is the coordinate of beta^(2^(m-1-i)), beta = g + 1/g for g a
// primitive (2m+1)-th root of unity. Products are taken in the ring of g
// (polynomials modulo g^(2m+1) - 1), where beta^(2^e) is g^j + g^-j.
class NormalBasisField : public BinaryField {
 public:
  explicit NormalBasisField(uint32_t m);
  Element One() const override;
  Element Multiply(const Element& a, const Element& b) const override;
  // The rotation of the m bits one place towards bit 0.
  Element Square(const Element& a) const override;
  // True when the exponents j of the m basis elements are 1 to m, once each.
  bool IsBasis() const;

 private:
  uint32_t ring_;                   // 2m + 1
  std::vector<uint32_t> exponent_;  // j of bit i
};
