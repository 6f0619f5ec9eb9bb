// A DSTU 4145-2002 signature check of its own, over OpenSSL's
// binary-field arithmetic, sharing nothing with the token emulator: the
// curve comes from the host's records, the public key is decompressed here.
//
// The token's forms: public key and base point as the standard's compressed
// point (x with bit 0 replaced by the trace of y/x), little-endian;
// signature r then s, 72 bytes each, little-endian; the 32-byte hash read as
// a little-endian integer cut to m bits (0 becomes 1).
//
// Linux only (no OpenSSL in the Windows build).
#pragma once

#include <cstdint>
#include <memory>

#include "include/vtoknerit1c.h"

namespace dstu4145_check {

class Verifier {
 public:
  // Over a polynomial-basis curve with its base point. Check ready().
  Verifier(const CurveParameters& curve, const CurveBasePoint& point);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // The curve was made and its base point decompressed to a point of
  // order n.
  bool ready() const;
  // The compressed key decompresses to a point of order n on the curve.
  bool KeyIsValid(const uint8_t* publicKey) const;
  // The standard's verification: 0 < r, s < n; R = sG + rQ, not infinity;
  // y = h * x(R); r equals y cut to L(n) - 1 bits.
  bool Verify(const uint8_t* publicKey, const uint8_t hash[32], const uint8_t signature[144]) const;

 private:
  struct Curve;
  std::unique_ptr<Curve> curve_;
};

}  // namespace dstu4145_check
