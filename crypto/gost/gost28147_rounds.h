// Round sequences of GOST 28147-89, shared by the block functions, ECB and
// the MAC so that each can have them inlined. Internal to crypto/gost.
//
// A round with key k turns (N1, N2) into (N2 ^ f(N1 + k), N1). Instead of
// exchanging the halves, consecutive rounds alternate which variable they
// update: GOST_PAIR runs two rounds, the first updating b from a, the second
// a from b, so after every pair the halves are back in (a, b).
#pragma once

#include <cstdint>

// f(x): substitution of the eight nibbles and rotation left by 11, as four
// lookups in the expanded tables.
inline uint32_t Gost28147F(const uint32_t tables[4][256], uint32_t x) {
  return tables[0][x & 0xff] ^ tables[1][(x >> 8) & 0xff] ^ tables[2][(x >> 16) & 0xff] ^
         tables[3][x >> 24];
}

#define GOST_PAIR(a, b, k, i, j, t)     \
  do {                                  \
    (b) ^= Gost28147F(t, (a) + (k)[i]); \
    (a) ^= Gost28147F(t, (b) + (k)[j]); \
  } while (0)

#define GOST_UP8(a, b, k, t) \
  GOST_PAIR(a, b, k, 0, 1, t); GOST_PAIR(a, b, k, 2, 3, t); GOST_PAIR(a, b, k, 4, 5, t); GOST_PAIR(a, b, k, 6, 7, t)

#define GOST_DOWN8(a, b, k, t) \
  GOST_PAIR(a, b, k, 7, 6, t); GOST_PAIR(a, b, k, 5, 4, t); GOST_PAIR(a, b, k, 3, 2, t); GOST_PAIR(a, b, k, 1, 0, t)

// 32 rounds with K0..K7 three times, then K7..K0. The 32nd round keeps the
// halves in place, so the result is (b, a) after the sixteen pairs.
inline void Gost28147EncryptWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_UP8(a, b, k, t);
  GOST_UP8(a, b, k, t);
  GOST_UP8(a, b, k, t);
  GOST_DOWN8(a, b, k, t);
  n1 = b;
  n2 = a;
}

// 32 rounds with K0..K7, then K7..K0 three times.
inline void Gost28147DecryptWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_UP8(a, b, k, t);
  GOST_DOWN8(a, b, k, t);
  GOST_DOWN8(a, b, k, t);
  GOST_DOWN8(a, b, k, t);
  n1 = b;
  n2 = a;
}

// The MAC cycle: 16 rounds with K0..K7 twice, the halves exchanged after
// every round including the last.
inline void Gost28147MacWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_UP8(a, b, k, t);
  GOST_UP8(a, b, k, t);
  n1 = a;
  n2 = b;
}
