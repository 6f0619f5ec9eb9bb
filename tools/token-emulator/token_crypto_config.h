// What a token's crypto commands start from: its key pairs and how its
// random source behaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace token_emulator {

struct CryptoConfig {
  // The curve of the token's configured keys: an index into the token's
  // curves (token_curves.h).
  size_t curve = 6;
  // The key pairs a fresh token starts with (a state file keeps its own):
  // private keys, little-endian (token_dstu4145.h); empty: no such key (26).
  std::vector<uint8_t> signingKey;
  std::vector<uint8_t> agreementKey;
  // Random bytes per GetRandom sample (at most the data field less its count byte).
  uint8_t sampleSize = 16;
  // After the first sample, the next so many samples repeat the one before.
  unsigned repeatedSamples = 0;
  // The first so many samples carry a count of 0.
  unsigned emptySamples = 0;
  // The 64 bytes that ReadKeyMaterial reads; empty: 64 random bytes made once.
  std::vector<uint8_t> keyMaterial;
};

}  // namespace token_emulator
