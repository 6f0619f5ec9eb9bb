// Round sequences of GOST 28147-89, shared by the block functions, ECB and
// the MAC so that each gets them inlined. Internal to crypto/gost.
//
// A round with key k turns (N1, N2) into (N2 ^ f(N1 + k), N1). Instead of
// exchanging the halves, consecutive rounds alternate which variable they
// update: a pair of rounds first updates b from a, then a from b, so after
// every pair the halves are back in (a, b).
#pragma once

#include <cstdint>

#define GOST_INLINE [[gnu::always_inline]] inline

// f(x): substitution of the eight nibbles and rotation left by 11, as four
// lookups in the expanded tables.
GOST_INLINE uint32_t Gost28147F(const uint32_t t[4][256], uint32_t x) {
  return t[0][x & 0xff] ^ t[1][(x >> 8) & 0xff] ^ t[2][(x >> 16) & 0xff] ^ t[3][x >> 24];
}

// Key orders, as sequences of pairs of rounds handed to PAIR(i, j).
#define GOST_UP8(PAIR) PAIR(0, 1) PAIR(2, 3) PAIR(4, 5) PAIR(6, 7)
#define GOST_DOWN8(PAIR) PAIR(7, 6) PAIR(5, 4) PAIR(3, 2) PAIR(1, 0)
#define GOST_ENCRYPT_ORDER(PAIR) GOST_UP8(PAIR) GOST_UP8(PAIR) GOST_UP8(PAIR) GOST_DOWN8(PAIR)
#define GOST_DECRYPT_ORDER(PAIR) GOST_UP8(PAIR) GOST_DOWN8(PAIR) GOST_DOWN8(PAIR) GOST_DOWN8(PAIR)
#define GOST_MAC_ORDER(PAIR) GOST_UP8(PAIR) GOST_UP8(PAIR)

// Two rounds on one block (a, b).
#define GOST_PAIR_ONE(i, j)        \
  b ^= Gost28147F(t, a + k[i]);    \
  a ^= Gost28147F(t, b + k[j]);

// Two rounds on each of two independent blocks, (a, b) under the key words k
// and (c, d) under l, interleaved so that the two dependency chains overlap.
#define GOST_PAIR_TWO(i, j)        \
  b ^= Gost28147F(t, a + k[i]);    \
  d ^= Gost28147F(t, c + l[i]);    \
  a ^= Gost28147F(t, b + k[j]);    \
  c ^= Gost28147F(t, d + l[j]);

// 32 rounds. The last one keeps the halves in place, so the result is (b, a)
// after the sixteen pairs.
GOST_INLINE void Gost28147EncryptWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_ENCRYPT_ORDER(GOST_PAIR_ONE)
  n1 = b;
  n2 = a;
}

GOST_INLINE void Gost28147DecryptWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_DECRYPT_ORDER(GOST_PAIR_ONE)
  n1 = b;
  n2 = a;
}

// Two blocks at once: (n1, n2) under k and (m1, m2) under l. ECB passes the
// same key twice; the hash step enciphers two quarters under two keys.
GOST_INLINE void Gost28147EncryptWords2(uint32_t& n1, uint32_t& n2, const uint32_t k[8], uint32_t& m1, uint32_t& m2,
                                        const uint32_t l[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2, c = m1, d = m2;
  GOST_ENCRYPT_ORDER(GOST_PAIR_TWO)
  n1 = b;
  n2 = a;
  m1 = d;
  m2 = c;
}

GOST_INLINE void Gost28147DecryptWords2(uint32_t& n1, uint32_t& n2, const uint32_t k[8], uint32_t& m1, uint32_t& m2,
                                        const uint32_t l[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2, c = m1, d = m2;
  GOST_DECRYPT_ORDER(GOST_PAIR_TWO)
  n1 = b;
  n2 = a;
  m1 = d;
  m2 = c;
}

// The MAC cycle: 16 rounds with K0..K7 twice, the halves exchanged after
// every round including the last, so (a, b) is the result as it stands.
GOST_INLINE void Gost28147MacWords(uint32_t& n1, uint32_t& n2, const uint32_t k[8], const uint32_t t[4][256]) {
  uint32_t a = n1, b = n2;
  GOST_MAC_ORDER(GOST_PAIR_ONE)
  n1 = a;
  n2 = b;
}
