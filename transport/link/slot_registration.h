// A connection's place in its token's session slot: the count of open
// connections that every process of the user keeps for the token.
#pragma once

#include <cstdint>

#include "transport/protocol/token_status.h"

struct TokenConnection;

// Attaches a new connection to its token's session slot, claiming a free slot
// for a token seen for the first time. kStatusSuccess; kStatusOutOfMemory no
// free slot; kStatusBusy global mutex not acquired; kStatusInternalFailure no
// serial number or no shared blocks.
TokenStatus RegisterOpen(TokenConnection* connection);
// Detaches it. kStatusSuccess; kStatusBusy; kStatusInternalFailure no serial
// number, no shared blocks, or no slot.
TokenStatus UnregisterOpen(TokenConnection* connection);
