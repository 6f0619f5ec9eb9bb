// Outputs filled with a sentinel byte before a call, to tell whether the call wrote them.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr uint8_t kSentinel = 0xA5;

template <typename T>
T Filled() {
  T value;
  std::memset(&value, kSentinel, sizeof(value));
  return value;
}

template <typename T>
bool Untouched(const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  for (size_t i = 0; i < sizeof(value); ++i) {
    if (bytes[i] != kSentinel) return false;
  }
  return true;
}
