// Key schedules: every G round and every key expanded at compile time.
#include "crypto/kalyna/key_schedule.h"

#include "crypto/kalyna/kalyna_rounds.h"

namespace {

using kalyna_detail::EncRound;
using kalyna_detail::InvMixColumn;
using kalyna_detail::Unroll;

// K_sigma: X = (Nb + Nk + 1, 0, ...) add K_alpha; G; xor K_omega; G; add K_alpha; G.
// K_alpha is the first Nb key words, K_omega the last Nb.
template <size_t Nb, size_t Nk>
VX_KALYNA_INLINE void IntermediateKey(const uint64_t t[8][256], const uint64_t* key, uint64_t* sigma) {
  uint64_t x[Nb];
  uint64_t y[Nb];
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    x[j] = (j == 0 ? Nb + Nk + 1 : 0) + key[j];
  });
  EncRound<Nb>(t, x, y);
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { y[j] ^= key[Nk - Nb + j]; });
  EncRound<Nb>(t, y, x);
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { x[j] += key[j]; });
  EncRound<Nb>(t, x, sigma);
}

// K_2i: KT = K_sigma add tmv_i; X = W add KT; G; xor KT; G; add KT, with W
// the key rotated by i words (Nk = Nb), or for Nk = 2 Nb the half i mod 2 of
// the key rotated by i / 2 words.
template <size_t Nb, size_t Nk, size_t I>
VX_KALYNA_INLINE void EvenKey(const uint64_t t[8][256], const uint64_t* key, const uint64_t* sigma,
                              uint64_t* out) {
  constexpr uint64_t tmv = 0x0001000100010001ull << I;
  uint64_t kt[Nb];
  uint64_t x[Nb];
  uint64_t y[Nb];
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    constexpr size_t word = Nk == Nb ? (j + I) % Nk : (j + (I % 2) * Nb + I / 2) % Nk;
    kt[j] = sigma[j] + tmv;
    x[j] = key[word] + kt[j];
  });
  EncRound<Nb>(t, x, y);
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { y[j] ^= kt[j]; });
  EncRound<Nb>(t, y, x);
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { out[j] = x[j] + kt[j]; });
}

// K_2i+1: the 8 Nb bytes of K_2i rotated towards lower addresses by
// 2 Nb + 3 bytes.
template <size_t Nb>
VX_KALYNA_INLINE void OddKey(const uint64_t* even, uint64_t* out) {
  constexpr size_t words = (2 * Nb + 3) / 8;
  constexpr size_t bits = 8 * ((2 * Nb + 3) % 8);
  static_assert(bits != 0);
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    out[j] = (even[(j + words) % Nb] >> bits) | (even[(j + words + 1) % Nb] << (64 - bits));
  });
}

template <size_t Nb, size_t Nk, size_t Rounds>
VX_KALYNA_INLINE void ExpandKey(const uint64_t t[8][256], const uint64_t* key, uint64_t* k) {
  static_assert(Rounds % 2 == 0);
  uint64_t sigma[Nb];
  IntermediateKey<Nb, Nk>(t, key, sigma);
  Unroll<Rounds / 2 + 1>([&](auto i) __attribute__((always_inline)) {
    EvenKey<Nb, Nk, i>(t, key, sigma, k + 2 * i * Nb);
  });
  Unroll<Rounds / 2>([&](auto i) __attribute__((always_inline)) {
    OddKey<Nb>(k + 2 * i * Nb, k + (2 * i + 1) * Nb);
  });
}

template <size_t Nb, size_t Rounds>
VX_KALYNA_INLINE void DecryptKeys(const uint64_t* k, uint64_t* dk) {
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    dk[j] = k[j];
    dk[Rounds * Nb + j] = k[Rounds * Nb + j];
  });
  Unroll<(Rounds - 1) * Nb>([&](auto w) __attribute__((always_inline)) {
    dk[Nb + w] = InvMixColumn(k[Nb + w]);
  });
}

}  // namespace

#define VX_KALYNA_KEY_PAIR(name, nb, nk, rounds)                                                       \
  __attribute__((flatten)) void KalynaExpandKey##name(const uint64_t encTables[8][256],                \
                                                      const uint64_t* key, uint64_t* roundKeysOut) {   \
    ExpandKey<nb, nk, rounds>(encTables, key, roundKeysOut);                                           \
  }                                                                                                    \
  __attribute__((flatten)) void KalynaDecryptKeys##name(const uint64_t* encRoundKeys,                  \
                                                        uint64_t* decRoundKeysOut) {                   \
    DecryptKeys<nb, rounds>(encRoundKeys, decRoundKeysOut);                                            \
  }

VX_KALYNA_KEY_PAIR(128x128, 2, 2, 10)
VX_KALYNA_KEY_PAIR(128x256, 2, 4, 14)
VX_KALYNA_KEY_PAIR(256x256, 4, 4, 14)
VX_KALYNA_KEY_PAIR(256x512, 4, 8, 18)
VX_KALYNA_KEY_PAIR(512x512, 8, 8, 18)
