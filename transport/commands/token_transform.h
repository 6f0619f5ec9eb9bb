// The token's block transform: its key block and initial vector, the
// transform of 8-byte and of 32-byte units, and the result that closes a
// sequence. None of these takes the reader mutex: the caller holds it around
// the whole sequence.
//
// Each answers kStatusSuccess; kStatusInvalidParameter for a unit count that
// the data field cannot hold (nothing sent); kStatusSendFailed or kStatusBusy
// from the transmission; kStatusOutOfMemory or kStatusInternalFailure from the
// protection; kStatusCorruptedRequest for a reply that fails verification or
// lies below the command's level (1, and 2 for TransformSealed); else the
// token's status. Outputs are written on kStatusSuccess
// only.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kKeyBlockSize = 32;
constexpr uint32_t kInitialVectorSize = 8;
constexpr uint32_t kTransformUnit64 = 8;
constexpr uint32_t kTransformUnit256 = 32;

// Option bits of Transform and TransformSealed.
constexpr uint8_t kTransformOptionSingle = 0x40;     // only the transformed unit is used
constexpr uint8_t kTransformOptionSequence = 0xC0;   // closed by GetTransformResult

// Units that one request holds: 7 or 8 of 8 bytes, 1 or 2 of 32 bytes.
uint32_t MaxTransformUnits64(const TokenConnection* connection);
uint32_t MaxTransformUnits256(const TokenConnection* connection);

TokenStatus SetKeyBlock32(TokenConnection* connection, const uint8_t block[kKeyBlockSize]);
TokenStatus SetInitialVector(TokenConnection* connection, const uint8_t iv[kInitialVectorSize]);

// The 4-byte result of a sequence of 8-byte units, as a little-endian word.
TokenStatus ReadTransformResult64(TokenConnection* connection, uint32_t* result);
// The 32-byte result of a sequence of 32-byte units.
TokenStatus ReadTransformResult256(TokenConnection* connection, uint8_t result[32]);

// Transforms `count` units in place; the option is ORed with the count.
using TokenUnitTransform = TokenStatus (*)(TokenConnection* connection, uint8_t* units,
                                            uint32_t count, uint8_t option);
TokenStatus TokenTransform64(TokenConnection* connection, uint8_t* units, uint32_t count,
                             uint8_t option);
TokenStatus TokenTransformSealed64(TokenConnection* connection, uint8_t* units, uint32_t count,
                                   uint8_t option);
TokenStatus TokenTransform256(TokenConnection* connection, uint8_t* units, uint32_t count,
                              uint8_t option);
