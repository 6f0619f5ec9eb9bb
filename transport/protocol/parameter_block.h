// A key's domain parameters (a DSTU 4145 curve over GF(2^m)) as they travel
// to and from the token, and the sizes of the two public keys. Integers are
// little-endian; multi-byte numbers least significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_order.h"

constexpr uint32_t kCurveNumberSize = 72;

struct ParameterBlock {
  uint32_t m;   // degree of the field (bit length)
  uint32_t k1;  // exponents of the field polynomial
  uint32_t k2;
  uint32_t k3;
  uint32_t A;                   // curve coefficient A
  uint32_t cofactor;            // of the base point's order
  uint8_t B[kCurveNumberSize];  // curve coefficient B
  uint8_t n[kCurveNumberSize];  // order of the base point
  uint8_t P[kCurveNumberSize];  // the base point, compressed
};

static_assert(offsetof(ParameterBlock, m) == 0);
static_assert(offsetof(ParameterBlock, k1) == 4);
static_assert(offsetof(ParameterBlock, k2) == 8);
static_assert(offsetof(ParameterBlock, k3) == 12);
static_assert(offsetof(ParameterBlock, A) == 16);
static_assert(offsetof(ParameterBlock, cofactor) == 20);
static_assert(offsetof(ParameterBlock, B) == 24);
static_assert(offsetof(ParameterBlock, n) == 96);
static_assert(offsetof(ParameterBlock, P) == 168);
static_assert(sizeof(ParameterBlock) == 240);

constexpr uint32_t kParameterBlockSize = sizeof(ParameterBlock);
constexpr uint32_t kSigningPublicKeySize = 64;
constexpr uint32_t kAgreementPublicKeySize = 72;

// The block in its wire form, and back.
inline void EncodeParameterBlock(const ParameterBlock& block, uint8_t out[kParameterBlockSize]) {
  StoreLe32(out + offsetof(ParameterBlock, m), block.m);
  StoreLe32(out + offsetof(ParameterBlock, k1), block.k1);
  StoreLe32(out + offsetof(ParameterBlock, k2), block.k2);
  StoreLe32(out + offsetof(ParameterBlock, k3), block.k3);
  StoreLe32(out + offsetof(ParameterBlock, A), block.A);
  StoreLe32(out + offsetof(ParameterBlock, cofactor), block.cofactor);
  std::memcpy(out + offsetof(ParameterBlock, B), block.B, kCurveNumberSize);
  std::memcpy(out + offsetof(ParameterBlock, n), block.n, kCurveNumberSize);
  std::memcpy(out + offsetof(ParameterBlock, P), block.P, kCurveNumberSize);
}

inline ParameterBlock DecodeParameterBlock(const uint8_t bytes[kParameterBlockSize]) {
  ParameterBlock block;
  block.m = LoadLe32(bytes + offsetof(ParameterBlock, m));
  block.k1 = LoadLe32(bytes + offsetof(ParameterBlock, k1));
  block.k2 = LoadLe32(bytes + offsetof(ParameterBlock, k2));
  block.k3 = LoadLe32(bytes + offsetof(ParameterBlock, k3));
  block.A = LoadLe32(bytes + offsetof(ParameterBlock, A));
  block.cofactor = LoadLe32(bytes + offsetof(ParameterBlock, cofactor));
  std::memcpy(block.B, bytes + offsetof(ParameterBlock, B), kCurveNumberSize);
  std::memcpy(block.n, bytes + offsetof(ParameterBlock, n), kCurveNumberSize);
  std::memcpy(block.P, bytes + offsetof(ParameterBlock, P), kCurveNumberSize);
  return block;
}
