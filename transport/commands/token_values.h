// Values kept or made by the token: a fresh 32-byte value and the stored
// 32-byte values addressed by a value number. None takes the reader mutex:
// the caller holds it around its sequence.
//
// Each answers 0; 2 or 24 from the transmission; 4 or 100 from the
// protection; 40 for a reply below level 1 or failing verification; else the
// token's status (26 and 27 from ReadTokenValue: no value is stored). Outputs
// are written on 0 only.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"

constexpr uint32_t kTokenValueSize = 32;

// Value numbers of the stored key: written as 128, read back as 0.
constexpr uint8_t kStoredKeyWriteNumber = 128;
constexpr uint8_t kStoredKeyReadNumber = 0;

// 20 below version 7, nothing sent.
uint32_t GenerateTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize]);

uint32_t StoreTokenValue(TokenConnection* connection, const uint8_t value[kTokenValueSize],
                         uint8_t number);
uint32_t ReadTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize],
                        uint8_t number);
