// CFB encryption and decryption on the host over the token's block
// transform: the register is sent through one single-unit Transform per
// segment, and the data is masked here. The cipher's key is the token's
// transform key: the last agreed key or key block.
//
// Each takes the reader mutex itself and holds it from the first transform
// to the last (re-entrant: callers may hold it already). Each answers
// kStatusSuccess; kStatusInvalidParameter for a missing connection, IV or
// data (data may be none only for a length of 0), before the mutex is taken;
// kStatusBusy when the mutex is not acquired in time; otherwise the first
// failing transform's status, unchanged, with no step repeated. On a failure
// the data is partly transformed: the segments before the failing one.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kCfbSegment64 = 8;
constexpr uint32_t kCfbSegment256 = 32;

// The option the wraps use for every CFB transform, and the one of the
// 64-bit decryption: only the transformed unit is used.
constexpr uint8_t kCfbOption = 0x40;

// Register R := IV. For each segment of the data: R := E(R); the segment is
// XORed with R (a last short segment with the first bytes of R); then R :=
// the ciphertext segment. Any length; the 256-bit callers pass multiples of
// 32 bytes.
TokenStatus TokenCfbEncrypt64(TokenConnection* connection, const uint8_t iv[kCfbSegment64],
                              uint8_t* data, uint32_t length, uint8_t option);
// The inverse of TokenCfbEncrypt64 under the same transform, with kCfbOption.
TokenStatus TokenCfbDecrypt64(TokenConnection* connection, const uint8_t iv[kCfbSegment64],
                              uint8_t* data, uint32_t length);

TokenStatus TokenCfbEncrypt256(TokenConnection* connection, const uint8_t iv[kCfbSegment256],
                               uint8_t* data, uint32_t length, uint8_t option);
TokenStatus TokenCfbDecrypt256(TokenConnection* connection, const uint8_t iv[kCfbSegment256],
                               uint8_t* data, uint32_t length, uint8_t option);
