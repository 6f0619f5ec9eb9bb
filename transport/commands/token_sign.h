// Signing a hash on the token: the reader mutex is held from before the
// first chunk to after the last, and a chunk is sent again while the token
// answers kStatusBusy (at most kBusyRepeatLimit times, 10 ms apart).
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kSignHashSize = 32;
constexpr uint32_t kTokenSignatureSize = 144;

// Option bit of Sign.
constexpr uint8_t kSignOptionCurveMarked = 0x80;

// Signs a 32-byte hash: Sign in three chunks, the whole hash in each, the
// 144-byte signature in one payload-sized piece per chunk. kStatusSuccess;
// kStatusBusy reader mutex or a token that stays busy; kStatusSendFailed;
// kStatusOutOfMemory or kStatusInternalFailure protection;
// kStatusCorruptedRequest a reply below level 1 or failing verification; the
// token's status. After a failed chunk
// the pieces received before it stay in `signature`.
TokenStatus SignOnToken(TokenConnection* connection, const uint8_t hash[kSignHashSize],
                        uint8_t signature[kTokenSignatureSize], uint8_t option);
