// ECB under a 32-byte key, for wrapping the session key and the stored
// password: GOST 28147-89 with the standard table in 8-byte blocks, or
// Kalyna with a 256-bit block and a 256-bit key in 32-byte blocks. Each call
// uses a context of its own and wipes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/protocol/token_status.h"

constexpr size_t kGostCipherBlockSize = 8;
constexpr size_t kKalynaCipherBlockSize = 32;

// length bytes in place (a multiple of the block size). kStatusSuccess;
// kStatusOutOfMemory (Kalyna: no context); kStatusInternalFailure (a cipher
// step refused).
TokenStatus CipherGostEcb(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt);
TokenStatus CipherKalynaEcb(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt);
