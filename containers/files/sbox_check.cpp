/*
 * Decides whether 256-byte substitution tables are acceptable, by counting output values and by
 * measuring how far every nonzero combination of output bits stays from the affine functions.
 * CheckSBoxSet applies both tests to four consecutive tables, the cheap count first, so the 255
 * transforms run only for a table that is a permutation.
 */
#include "containers/files/sbox_check.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

constexpr int kSBoxSize = 256;

// The largest absolute Walsh-Hadamard coefficient of x -> parity(S[x] AND mask).
int LargestWalshCoefficient(const uint8_t* sBox, uint32_t mask) {
  int spectrum[kSBoxSize];
  for (int x = 0; x < kSBoxSize; ++x) spectrum[x] = (std::popcount(sBox[x] & mask) & 1) != 0 ? -1 : 1;
  // In-place fast Walsh-Hadamard transform: eight passes with spans 1, 2, 4 up to 128 replace each
  // pair by its sum and difference. The sum waits in a local because the difference still needs
  // the old spectrum[i].
  for (int span = 1; span < kSBoxSize; span *= 2) {
    for (int start = 0; start < kSBoxSize; start += 2 * span) {
      for (int i = start; i < start + span; ++i) {
        const int sum = spectrum[i] + spectrum[i + span];
        spectrum[i + span] = spectrum[i] - spectrum[i + span];
        spectrum[i] = sum;
      }
    }
  }
  int largest = 0;
  for (int coefficient : spectrum) largest = std::max(largest, std::abs(coefficient));
  return largest;
}

}  // namespace

bool IsPermutation(const uint8_t* sBox) {
  int counts[kSBoxSize] = {};
  // There are as many entries as counters, so a repeated value leaves another counter at 0 and
  // either one fails the test.
  for (int x = 0; x < kSBoxSize; ++x) ++counts[sBox[x]];
  for (int count : counts) {
    if (count != 1) return false;
  }
  return true;
}

uint32_t SBoxNonlinearity(const uint8_t* sBox) {
  int largest = 0;
  // Mask 0 is left out: its function is constant, its coefficient would be 256 and the result
  // would be 0 for every table.
  for (uint32_t mask = 1; mask < kSBoxSize; ++mask) largest = std::max(largest, LargestWalshCoefficient(sBox, mask));
  // Coefficients are sums of 256 terms of 1 or -1 and therefore even, so the halving is exact. A
  // largest value of 56 gives 100, which just passes; 60 gives 98, which fails.
  return static_cast<uint32_t>(128 - largest / 2);
}

bool CheckSBoxSet(const uint8_t* set) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t* sBox = set + kSBoxSize * i;
    if (!IsPermutation(sBox) || SBoxNonlinearity(sBox) < kMinimumSBoxNonlinearity) return false;
  }
  return true;
}
