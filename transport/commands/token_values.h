// Values kept or made by the token: a fresh 32-byte value and the stored
// 32-byte values addressed by a value number. None takes the reader mutex:
// the caller holds it around its sequence.
//
// Each answers kStatusSuccess; kStatusSendFailed or kStatusBusy from the
// transmission; kStatusOutOfMemory or kStatusInternalFailure from the
// protection; kStatusCorruptedRequest for a reply below level 1 or failing
// verification; else the token's status (kStatusKeyAbsent and
// kStatusKeyNotExportable from ReadTokenValue: no value is stored). Outputs
// are written on kStatusSuccess only.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kTokenValueSize = 32;

// Value numbers of the stored key: written as 128, read back as 0.
constexpr uint8_t kStoredKeyWriteNumber = 128;
constexpr uint8_t kStoredKeyReadNumber = 0;

// kStatusInvalidRequest below version 7, nothing sent.
TokenStatus GenerateTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize]);

TokenStatus StoreTokenValue(TokenConnection* connection, const uint8_t value[kTokenValueSize],
                            uint8_t number);
TokenStatus ReadTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize],
                           uint8_t number);
