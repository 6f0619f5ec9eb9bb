// The key block that the hardware-crypto object sends with SetKeyBlock
// around its agreement sequences: 32 zero bytes, never changed; its first 8
// bytes are also the initial vector of the in-place wrap.
#pragma once

#include <cstdint>

#include "transport/commands/token_transform.h"

inline constexpr uint8_t kZeroKeyBlock[kKeyBlockSize] = {};
static_assert(kInitialVectorSize <= kKeyBlockSize);
