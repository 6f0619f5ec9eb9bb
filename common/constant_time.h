// Comparison of secret-dependent values (MACs) in time that does not depend
// on where they differ.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the length bytes at a and b are equal. Every byte is looked at,
// whatever the earlier bytes were.
inline bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t length) {
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < length; ++i) difference = static_cast<uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}
