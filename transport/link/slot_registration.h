// A connection's place in its token's session slot: the count of open
// connections that every process of the user keeps for the token.
#pragma once

#include <cstdint>

struct TokenConnection;

// Attaches a new connection to its token's session slot, claiming a free slot
// for a token seen for the first time. 0; 4 no free slot; 24 global mutex not
// acquired; 100 no serial number or no shared blocks.
uint32_t RegisterOpen(TokenConnection* connection);
// Detaches it. 0; 24; 100 no serial number, no shared blocks, or no slot.
uint32_t UnregisterOpen(TokenConnection* connection);
