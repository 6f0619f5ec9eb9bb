// Contexts for the Kalyna tests.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "crypto/kalyna/kalyna.h"

struct KalynaDeleter {
  void operator()(KalynaContext* context) const { KalynaFree(context); }
};
using KalynaPtr = std::unique_ptr<KalynaContext, KalynaDeleter>;

struct KalynaShape {
  uint32_t blockBits;
  uint32_t keyBits;
};

inline void PrintTo(const KalynaShape& shape, std::ostream* os) {
  *os << shape.blockBits << "/" << shape.keyBits;
}

// The five variants.
inline constexpr KalynaShape kKalynaShapes[] = {{128, 128}, {128, 256}, {256, 256}, {256, 512}, {512, 512}};

inline int SetU32(KalynaContext* context, uint32_t code, uint32_t value) {
  return KalynaSetParam(context, &value, code);
}

// A context with the block size, key size and key set (and, when given, a
// caller's S-box set first); null when any step is refused.
inline KalynaPtr MakeKeyed(KalynaShape shape, const std::vector<uint8_t>& key,
                           const uint8_t* sBoxes = nullptr) {
  KalynaPtr context(KalynaNew());
  if (!context) return nullptr;
  if (sBoxes && !KalynaSetParam(context.get(), sBoxes, kKalynaParamSBoxes)) return nullptr;
  if (!SetU32(context.get(), kKalynaParamBlockBits, shape.blockBits) ||
      !SetU32(context.get(), kKalynaParamKeyBits, shape.keyBits) ||
      !KalynaSetParam(context.get(), key.data(), kKalynaParamKey)) {
    return nullptr;
  }
  return context;
}

// Bytes 0, 1, 2, ... shifted by start, as many as asked.
inline std::vector<uint8_t> Counting(size_t length, uint8_t start = 0) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(start + i);
  return bytes;
}
