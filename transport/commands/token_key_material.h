// The token's substitution tables and the 64-byte read of the older
// key-generation path. Both hold the reader mutex throughout.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kTokenDkeSize = 64;
constexpr uint32_t kSealedMaterialSize = 64;

// Loads a 64-byte substitution table into the token's slot `selector`
// (1 to 3): SetDke in two chunks, parameter selector * 8 + chunk number. The
// DSTU suite has no such tables: kStatusSuccess, nothing sent. kStatusBusy
// reader mutex (checked first); kStatusInvalidParameter a selector outside 1
// to 3; else as the other protected commands (kStatusSendFailed,
// kStatusOutOfMemory, kStatusInternalFailure, kStatusCorruptedRequest for a
// reply below level 1, the token's status).
TokenStatus WriteTokenDke(TokenConnection* connection, uint8_t selector,
                          const uint8_t table[kTokenDkeSize]);

// Reads 64 bytes with ReadKeyMaterial (GOST suite: 56 + 8 in two chunks; DSTU
// suite: one chunk). Replies must be enciphered (level 2), else
// kStatusCorruptedRequest. After a
// failed chunk the bytes received before it stay in `output`.
TokenStatus ReadSealed64(TokenConnection* connection, uint8_t output[kSealedMaterialSize]);
