// The password hashes as the plain reading of their definition: a freshly
// zeroed GOST 34.311-95 context per hash, or one Kupyna-256 hash at a time,
// through the public hash interfaces only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using Value32 = std::array<uint8_t, 32>;

enum class Suite { kGost, kDstu };

Value32 ReferenceHash(Suite suite, const uint8_t* data, size_t length);
inline Value32 ReferenceHash(Suite suite, const std::string& text) {
  return ReferenceHash(suite, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// V(count) of the chain V1 = H(password), V(i+1) = H(V(i)).
Value32 ReferenceChain(Suite suite, const std::string& password, unsigned count);
