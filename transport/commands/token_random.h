// Random bytes from the token.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Samples in a row that are dropped by the repeat test or carry no byte the
// caller still needs before ReadRandom gives up with kStatusInternalFailure.
constexpr uint32_t kRandomIdleSampleLimit = 32;

// Fills `output` with `length` random bytes from GetRandom samples, holding
// the reader mutex throughout. At least one sample is fetched, also for a
// length of 0. Below version 10 a sample that begins with the connection's
// last sample is dropped, and one sample more is fetched once the output is
// full; it only becomes the last sample. Every sample that passes the checks
// is recorded in the connection (lastSampleLength, lastSample).
// kStatusSuccess; kStatusBusy reader mutex; kStatusSendFailed transmission;
// the token's status (kStatusBusy included, not repeated);
// kStatusCorruptedRequest an unprotected reply while the session is open; the
// verification's own code; kStatusInternalFailure after
// kRandomIdleSampleLimit idle samples.
TokenStatus ReadRandom(TokenConnection* connection, uint8_t* output, uint32_t length);
