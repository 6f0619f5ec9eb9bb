// The check every S-box set passes before it is written or returned: each
// of its four tables is a permutation with a nonlinearity of at least 100.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMinimumSBoxNonlinearity = 100;

// True when every byte value occurs exactly once in the 256 bytes.
bool IsPermutation(const uint8_t* sBox);

// 128 - M/2, M the largest absolute Walsh-Hadamard coefficient of the
// component functions x -> parity(S[x] AND b), b = 1 to 255, over all 256
// input masks (the zero mask included).
uint32_t SBoxNonlinearity(const uint8_t* sBox);

// IsPermutation and the nonlinearity bound for S0, S1, S2 and S3 of the
// 1024 bytes, in that order, stopping at the first that fails.
bool CheckSBoxSet(const uint8_t* set);
