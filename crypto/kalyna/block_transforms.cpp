// Block transforms: all t rounds and all columns expanded at compile time.
#include "crypto/kalyna/block_transforms.h"

#include "crypto/kalyna/kalyna_rounds.h"

namespace {

using kalyna_detail::DecColumn;
using kalyna_detail::EncColumn;
using kalyna_detail::InvMixColumn;
using kalyna_detail::LastDecColumn;
using kalyna_detail::Unroll;

// X = block add K_0; X = G(X) xor K_i for i = 1..t-1; block = G(X) add K_t.
// The state alternates between two local blocks that the compiler keeps in
// registers.
template <size_t Nb, size_t Rounds>
VX_KALYNA_INLINE void Encipher(const uint64_t t[8][256], uint64_t* block, const uint64_t* k) {
  uint64_t a[Nb];
  uint64_t b[Nb];
  // The first and last keys are added modulo 2^64 in each column, with the carry staying inside
  // the column; the keys between them are XORed.
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { a[j] = block[j] + k[j]; });
  Unroll<Rounds - 1>([&](auto i) __attribute__((always_inline)) {
    // The index carries its value in its type, which makes round a compile-time constant although
    // i is a parameter.
    constexpr size_t round = decltype(i)::value + 1;
    // Odd rounds read a and write b, even rounds the reverse. EncColumn is handed the whole input
    // state, so writing in place would feed new columns to those still to come.
    const uint64_t* in = round % 2 ? a : b;
    uint64_t* out = round % 2 ? b : a;
    Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
      out[j] = EncColumn<Nb, j>(t, in) ^ k[round * Nb + j];
    });
  });
  // With 10 rounds the loop ends with round 9, which writes b, so the last round reads b.
  const uint64_t* last = Rounds % 2 ? a : b;
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    block[j] = EncColumn<Nb, j>(t, last) + k[Rounds * Nb + j];
  });
}

// X = InvMix(block subtract DK_t); X = Gd(X) xor DK_i for i = t-1 down to 1;
// block = F(X) subtract DK_0.
template <size_t Nb, size_t Rounds>
VX_KALYNA_INLINE void Decipher(const uint8_t invS[4][256], const uint64_t d[8][256], uint64_t* block,
                               const uint64_t* k) {
  uint64_t a[Nb];
  uint64_t b[Nb];
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    // Unsigned subtraction wraps modulo 2^64 and so undoes the closing addition of Encipher
    // exactly.
    a[j] = InvMixColumn(block[j] - k[Rounds * Nb + j]);
  });
  Unroll<Rounds - 1>([&](auto i) __attribute__((always_inline)) {
    constexpr size_t step = decltype(i)::value;
    // With 10 rounds, steps 0 to 8 use the keys of rounds 9 down to 1.
    constexpr size_t round = Rounds - 1 - step;
    // The buffers alternate by step, not by round, because the first step has to read a whatever
    // the number of rounds.
    const uint64_t* in = step % 2 ? b : a;
    uint64_t* out = step % 2 ? a : b;
    Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
      out[j] = DecColumn<Nb, j>(d, in) ^ k[round * Nb + j];
    });
  });
  // Rounds - 1 steps have run: with 10 rounds, step 8 was the last and wrote b.
  const uint64_t* last = (Rounds - 1) % 2 ? b : a;
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) {
    // This round looks up the inverse S-boxes instead of the tables d, which is why Decipher takes
    // both.
    block[j] = LastDecColumn<Nb, j>(invS, last) - k[j];
  });
}

}  // namespace

// Both functions of a pair have the same parameter types; encryption leaves the S-box argument
// unnamed because it has no use for it.
#define VX_KALYNA_BLOCK_PAIR(name, nb, rounds)                                                          \
  __attribute__((flatten)) void KalynaEncryptBlock##name(const uint8_t[4][256],                         \
                                                         const uint64_t encTables[8][256],              \
                                                         uint64_t* block, const uint64_t* roundKeys) {  \
    Encipher<nb, rounds>(encTables, block, roundKeys);                                                  \
  }                                                                                                     \
  __attribute__((flatten)) void KalynaDecryptBlock##name(const uint8_t invSBoxes[4][256],               \
                                                         const uint64_t decTables[8][256],              \
                                                         uint64_t* block, const uint64_t* roundKeys) {  \
    Decipher<nb, rounds>(invSBoxes, decTables, block, roundKeys);                                       \
  }

// nb counts 64-bit words, so 2 is a 128-bit block. The round keys take (rounds + 1) * nb words: 22
// here, and 152 for 512x512.
VX_KALYNA_BLOCK_PAIR(128x128, 2, 10)
VX_KALYNA_BLOCK_PAIR(128x256, 2, 14)
VX_KALYNA_BLOCK_PAIR(256x256, 4, 14)
VX_KALYNA_BLOCK_PAIR(256x512, 4, 18)
VX_KALYNA_BLOCK_PAIR(512x512, 8, 18)
