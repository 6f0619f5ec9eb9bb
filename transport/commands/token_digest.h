// A MAC and a hash computed by the token over host data under its transform
// key: the data goes through a Transform sequence (option bit 0x80 added)
// whose transformed bytes are discarded, and the token's closing result is
// the value.
//
// Each takes the reader mutex itself and holds it from the first command to
// the last (re-entrant). Each answers kStatusSuccess; kStatusInvalidParameter
// for a missing connection or output, or missing data of a nonzero length,
// before the mutex is taken; kStatusBusy when the mutex is not acquired in
// time; otherwise the first failing command's status, unchanged. The output
// is written on success only.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kTokenMac64Size = 4;
constexpr uint32_t kTokenHash256Size = 32;

// The option bit that makes a Transform part of a sequence closed by a result.
constexpr uint8_t kDigestOptionSequence = 0x80;
// The option the wraps give: with kDigestOptionSequence the token sees 0xC0.
constexpr uint8_t kDigestOption = 0x40;

// 8-byte units: SetIv with 8 zero bytes, the data in pieces of 56 bytes
// (each zero-filled to whole units, at most 7), then the 4-byte result, as
// the token's bytes in order. A length of 0 sends only the IV and the result.
TokenStatus TokenMac64(TokenConnection* connection, const uint8_t* data, uint32_t length,
                       uint8_t mac[kTokenMac64Size], uint8_t option);

// 32-byte units: no IV; the data in pieces of as many whole units as a
// request holds (one in the GOST suite, two in the DSTU suite), each
// zero-filled to whole units, then the 32-byte result.
TokenStatus TokenHash256(TokenConnection* connection, const uint8_t* data, uint32_t length,
                         uint8_t hash[kTokenHash256Size], uint8_t option);
