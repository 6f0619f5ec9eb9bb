// The round steps of Kalyna as templates over the block size. Every step is a
// fold over compile-time column and row indices, and the block transforms and
// key schedules built from them are flattened, so each variant compiles to
// straight-line code: no run-time loop over rounds, columns or rows.
//
// A block is Nb 64-bit columns; byte r of a column (the least significant
// first) is row r. Row r is rotated by Shift(r) = r * Nb / 8 columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "crypto/kalyna/gf_tables.h"

#define VX_KALYNA_INLINE inline __attribute__((always_inline))

namespace kalyna_detail {

template <size_t N>
using Index = std::integral_constant<size_t, N>;

// Calls f(Index<0>), ..., f(Index<N-1>) in order.
template <size_t N, typename F>
VX_KALYNA_INLINE void Unroll(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    (f(Index<I>{}), ...);
  }(std::make_index_sequence<N>{});
}

template <size_t Nb>
constexpr size_t Shift(size_t row) {
  return row * Nb / 8;
}

constexpr uint32_t Byte(uint64_t column, size_t row) {
  return static_cast<uint32_t>(column >> (8 * row)) & 0xFF;
}

// Column J of G(x): substitution, row rotation and mixing, through the
// encryption tables.
template <size_t Nb, size_t J>
VX_KALYNA_INLINE uint64_t EncColumn(const uint64_t t[8][256], const uint64_t* x) {
  return [&]<size_t... R>(std::index_sequence<R...>) __attribute__((always_inline)) {
    return (t[R][Byte(x[(J + Nb - Shift<Nb>(R)) % Nb], R)] ^ ...);
  }(std::make_index_sequence<8>{});
}

// Column J of Gd(x): inverse rotation, inverse substitution and inverse
// mixing, through the decryption tables.
template <size_t Nb, size_t J>
VX_KALYNA_INLINE uint64_t DecColumn(const uint64_t d[8][256], const uint64_t* x) {
  return [&]<size_t... R>(std::index_sequence<R...>) __attribute__((always_inline)) {
    return (d[R][Byte(x[(J + Shift<Nb>(R)) % Nb], R)] ^ ...);
  }(std::make_index_sequence<8>{});
}

// Column J of the last deciphering step: inverse rotation and inverse
// substitution, no mixing.
template <size_t Nb, size_t J>
VX_KALYNA_INLINE uint64_t LastDecColumn(const uint8_t invS[4][256], const uint64_t* x) {
  return [&]<size_t... R>(std::index_sequence<R...>) __attribute__((always_inline)) {
    return ((static_cast<uint64_t>(invS[R % 4][Byte(x[(J + Shift<Nb>(R)) % Nb], R)]) << (8 * R)) | ...);
  }(std::make_index_sequence<8>{});
}

// The inverse mixing of one column alone.
VX_KALYNA_INLINE uint64_t InvMixColumn(uint64_t w) {
  return [&]<size_t... R>(std::index_sequence<R...>) __attribute__((always_inline)) {
    return (InvMdsTables[R][Byte(w, R)] ^ ...);
  }(std::make_index_sequence<8>{});
}

template <size_t Nb>
VX_KALYNA_INLINE void EncRound(const uint64_t t[8][256], const uint64_t* in, uint64_t* out) {
  Unroll<Nb>([&](auto j) __attribute__((always_inline)) { out[j] = EncColumn<Nb, j>(t, in); });
}

}  // namespace kalyna_detail
