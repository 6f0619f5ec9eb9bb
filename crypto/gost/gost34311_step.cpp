// The step function f(H, M) of the hash, its output stage and the checksum
// addition.
#include <cstring>

#include "common/byte_order.h"
#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost28147_rounds.h"
#include "crypto/gost/gost34311.h"

namespace {

// C3 of the key generation, byte 0 first, read as little-endian words.
constexpr uint8_t kC3Bytes[32] = {
    0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00,
    0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff,
};

constexpr uint32_t C3Word(unsigned i) {
  return static_cast<uint32_t>(kC3Bytes[4 * i]) | static_cast<uint32_t>(kC3Bytes[4 * i + 1]) << 8 |
         static_cast<uint32_t>(kC3Bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(kC3Bytes[4 * i + 3]) << 24;
}

// A: quarters (y1, y2, y3, y4) -> (y2, y3, y4, y1 ^ y2), on eight words.
inline void ApplyA(uint32_t w[8]) {
  const uint32_t y1a = w[0], y1b = w[1];
  w[0] = w[2]; w[1] = w[3];
  w[2] = w[4]; w[3] = w[5];
  w[4] = w[6]; w[5] = w[7];
  w[6] = y1a ^ w[0]; w[7] = y1b ^ w[1];
}

// A(A(w)) in one pass.
inline void ApplyAA(uint32_t w[8]) {
  const uint32_t v0 = w[0], v1 = w[1], v2 = w[2], v3 = w[3];
  w[0] = w[4]; w[1] = w[5];
  w[2] = w[6]; w[3] = w[7];
  w[4] = v0 ^ v2; w[5] = v1 ^ v3;
  w[6] = v2 ^ w[0]; w[7] = v3 ^ w[1];
}

// Four key words from four rows: byte i of out[j] is byte j of row i.
inline void Transpose4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t out[4]) {
  const uint32_t t0 = (a & 0x00ff00ffu) | ((b & 0x00ff00ffu) << 8);
  const uint32_t t1 = ((a >> 8) & 0x00ff00ffu) | (b & 0xff00ff00u);
  const uint32_t t2 = (c & 0x00ff00ffu) | ((d & 0x00ff00ffu) << 8);
  const uint32_t t3 = ((c >> 8) & 0x00ff00ffu) | (d & 0xff00ff00u);
  out[0] = (t0 & 0xffffu) | (t2 << 16);
  out[1] = (t1 & 0xffffu) | (t3 << 16);
  out[2] = (t0 >> 16) | (t2 & 0xffff0000u);
  out[3] = (t1 >> 16) | (t3 & 0xffff0000u);
}

// key := P(U ^ V): byte 8i + k of U ^ V goes to byte i + 4k of the key, so
// key word k gathers byte k of each quarter.
inline void MakeKey(const uint32_t u[8], const uint32_t v[8], uint32_t key[8]) {
  Transpose4(u[0] ^ v[0], u[2] ^ v[2], u[4] ^ v[4], u[6] ^ v[6], key);
  Transpose4(u[1] ^ v[1], u[3] ^ v[3], u[5] ^ v[5], u[7] ^ v[7], key + 4);
}

// psi on the ring r of sixteen 16-bit words whose logical start is slot P % 16:
// the new word w0 ^ w1 ^ w2 ^ w3 ^ w12 ^ w15 replaces w0, and the start moves on.
template <unsigned P>
[[gnu::always_inline]] inline void PsiAt(uint16_t* r) {
  r[P % 16] = static_cast<uint16_t>(r[P % 16] ^ r[(P + 1) % 16] ^ r[(P + 2) % 16] ^ r[(P + 3) % 16] ^
                                    r[(P + 12) % 16] ^ r[(P + 15) % 16]);
}

template <unsigned From, unsigned Count>
[[gnu::always_inline]] inline void PsiRun(uint16_t* r) {
  if constexpr (Count != 0) {
    PsiAt<From>(r);
    PsiRun<From + 1, Count - 1>(r);
  }
}

// Two consecutive quarters of S in place, the first under stepKey and the
// second under pairKey, their rounds interleaved.
inline void EncryptQuarters(uint8_t quarters[16], Gost34311Context* context) {
  uint32_t n1 = LoadLe32(quarters), n2 = LoadLe32(quarters + 4);
  uint32_t m1 = LoadLe32(quarters + 8), m2 = LoadLe32(quarters + 12);
  Gost28147EncryptWords2(n1, n2, context->stepKey, m1, m2, context->stepScratch.pairKey, context->roundTables);
  StoreLe32(quarters, n1);
  StoreLe32(quarters + 4, n2);
  StoreLe32(quarters + 8, m1);
  StoreLe32(quarters + 12, m2);
}

}  // namespace

void Gost34311Mix(uint8_t hash[32], const uint8_t message[32], Gost34311Context* context) {
  uint16_t* r = context->stepScratch.mix;
  const uint8_t* s = context->stepScratch.s;
  for (unsigned k = 0; k < 16; ++k) r[k] = LoadLe16(s + 2 * k);
  PsiRun<0, 12>(r);  // psi^12(S): start at slot 12
  for (unsigned k = 0; k < 16; ++k) r[(12 + k) % 16] ^= LoadLe16(message + 2 * k);
  PsiRun<12, 1>(r);  // start at slot 13
  for (unsigned k = 0; k < 16; ++k) r[(13 + k) % 16] ^= LoadLe16(hash + 2 * k);
  PsiRun<13, 61>(r);  // start at slot (13 + 61) % 16 = 10
  for (unsigned k = 0; k < 16; ++k) StoreLe16(hash + 2 * k, r[(10 + k) % 16]);
}

void Gost34311Step(uint8_t hash[32], const uint8_t message[32], Gost34311Context* context) {
  Gost34311Scratch& scratch = context->stepScratch;
  uint32_t* u = scratch.u;
  uint32_t* v = scratch.v;
  for (unsigned i = 0; i < 8; ++i) {
    u[i] = LoadLe32(hash + 4 * i);
    v[i] = LoadLe32(message + 4 * i);
  }
  std::memcpy(scratch.s, hash, 32);

  // The quarters are enciphered two at a time, K1 and K2, then K3 and K4;
  // stepKey holds the first key of each pair, pairKey the second.
  MakeKey(u, v, context->stepKey);  // K1
  ApplyA(u);                         // C2 = 0
  ApplyAA(v);
  MakeKey(u, v, scratch.pairKey);  // K2
  EncryptQuarters(scratch.s, context);

  ApplyA(u);
  for (unsigned i = 0; i < 8; ++i) u[i] ^= C3Word(i);
  ApplyAA(v);
  MakeKey(u, v, context->stepKey);  // K3
  ApplyA(u);                         // C4 = 0
  ApplyAA(v);
  MakeKey(u, v, scratch.pairKey);  // K4
  EncryptQuarters(scratch.s + 16, context);

  Gost34311Mix(hash, message, context);
}

void Gost34311AddSum(uint8_t a[32], const uint8_t b[32]) {
  uint64_t carry = 0;
  for (unsigned i = 0; i < 8; ++i) {
    carry += static_cast<uint64_t>(LoadLe32(a + 4 * i)) + LoadLe32(b + 4 * i);
    StoreLe32(a + 4 * i, static_cast<uint32_t>(carry));
    carry >>= 32;
  }
}
