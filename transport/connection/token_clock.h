// The token's clock: a 32-bit count of seconds since 1 January 1970 UTC,
// read and set without a session from firmware version 9 on.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// A token clock this many seconds off the host's is left alone.
constexpr uint32_t kClockTolerance = 5;

// GetTime. kStatusSuccess with the time; kStatusNotSupported below version
// 9 (nothing sent); the transmission's failure; the reply's status. The
// reply is not verified.
TokenStatus GetTokenTime(TokenConnection* connection, uint32_t* time);

// SetTime. kStatusSuccess; kStatusNotSupported below version 9 (nothing
// sent); the transmission's failure; the reply's status.
TokenStatus SetTokenTime(TokenConnection* connection, uint32_t time);

// Reads the token's clock and, when it is more than kClockTolerance seconds
// off the host's clock (either way), sets it to the host's time; the reader
// mutex is held across both, so no other command comes between.
// kStatusSuccess; kStatusBusy the reader mutex not acquired; the failure of
// GetTokenTime or SetTokenTime.
TokenStatus SyncTokenClock(TokenConnection* connection);
