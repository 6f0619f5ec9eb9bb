// The two permutations of the hash, T-xor and T-plus, as templates over the
// number of columns C. Every step is a fold over compile-time round, column
// and row indices and everything is forced inline, so each compression
// function and output transformation built from them is straight-line code.
//
// A state is C 64-bit columns; byte i of a column (the least significant
// first) is row i. One lookup T_i[x] does the substitution of row i, and the
// mixing of it into the whole column; the row rotation is in the choice of
// the column that the lookup reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/byte_order.h"

#define VX_KUPYNA_INLINE inline __attribute__((always_inline))

namespace kupyna_detail {

template <size_t C>
constexpr size_t kRounds = C == 8 ? 10 : 14;

// Row i moves RowShift(i) columns towards higher column numbers. Row 7 of the
// 1024-bit state moves 11 columns.
template <size_t C>
constexpr size_t RowShift(size_t row) {
  return row == 7 && C == 16 ? 11 : row;
}

// The additive constant of column J in round R: most significant byte
// ((C - 1 - J) * 16) ^ R, then six bytes F0, least significant byte F3.
template <size_t C, size_t J, size_t R>
constexpr uint64_t kAddConstant =
    0x00F0F0F0F0F0F0F3ull ^ (static_cast<uint64_t>(((C - 1 - J) << 4) ^ R) << 56);

// f(integral_constant<0>), ..., f(integral_constant<N - 1>), in order.
template <size_t N, typename F>
VX_KUPYNA_INLINE void Repeat(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<size_t, I>{}), ...);
  }(std::make_index_sequence<N>{});
}

// Output column J of a table round over the state g.
template <size_t C, size_t J>
VX_KUPYNA_INLINE uint64_t RoundColumn(const uint64_t t[8][256], const uint64_t* g) {
  return [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    return (t[I][(g[(J + C - RowShift<C>(I)) % C] >> (8 * I)) & 0xFF] ^ ...);
  }(std::make_index_sequence<8>{});
}

template <size_t C>
VX_KUPYNA_INLINE void TableRound(const uint64_t t[8][256], const uint64_t* in, uint64_t* out) {
  Repeat<C>([&](auto j) __attribute__((always_inline)) { out[j] = RoundColumn<C, j>(t, in); });
}

// Round R of T-xor: row 0 of column j takes (j * 16) ^ R, then the table round.
template <size_t C, size_t R>
VX_KUPYNA_INLINE void XorRound(const uint64_t t[8][256], uint64_t* in, uint64_t* out) {
  Repeat<C>([&](auto j) __attribute__((always_inline)) { in[j] ^= (j << 4) ^ R; });
  TableRound<C>(t, in, out);
}

// Round R of T-plus: each column gains its constant modulo 2^64, carries
// running inside the column, then the table round.
template <size_t C, size_t R>
VX_KUPYNA_INLINE void AddRound(const uint64_t t[8][256], uint64_t* in, uint64_t* out) {
  Repeat<C>([&](auto j) __attribute__((always_inline)) { in[j] += kAddConstant<C, j, R>; });
  TableRound<C>(t, in, out);
}

// All rounds of one permutation on x, ping-ponging through a second state;
// the round count is even, so the result ends in x.
template <size_t C, bool Additive>
VX_KUPYNA_INLINE void Permute(const uint64_t t[8][256], uint64_t* x) {
  uint64_t y[C];
  Repeat<kRounds<C> / 2>([&](auto half) __attribute__((always_inline)) {
    if constexpr (Additive) {
      AddRound<C, 2 * half>(t, x, y);
      AddRound<C, 2 * half + 1>(t, y, x);
    } else {
      XorRound<C, 2 * half>(t, x, y);
      XorRound<C, 2 * half + 1>(t, y, x);
    }
  });
}

// state = T-xor(state ^ block) ^ T-plus(block) ^ state.
template <size_t C>
VX_KUPYNA_INLINE void Compress(const uint64_t t[8][256], const uint8_t* block, uint64_t* state) {
  uint64_t q[C];
  uint64_t p[C];
  Repeat<C>([&](auto j) __attribute__((always_inline)) {
    q[j] = LoadLe64(block + 8 * j);
    p[j] = state[j] ^ q[j];
  });
  Permute<C, true>(t, q);
  Permute<C, false>(t, p);
  Repeat<C>([&](auto j) __attribute__((always_inline)) { state[j] ^= p[j] ^ q[j]; });
}

// state = T-xor(state) ^ state.
template <size_t C>
VX_KUPYNA_INLINE void OutputTransform(const uint64_t t[8][256], uint64_t* state) {
  uint64_t p[C];
  Repeat<C>([&](auto j) __attribute__((always_inline)) { p[j] = state[j]; });
  Permute<C, false>(t, p);
  Repeat<C>([&](auto j) __attribute__((always_inline)) { state[j] ^= p[j]; });
}

}  // namespace kupyna_detail
