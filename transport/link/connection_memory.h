// Allocation of connection records. A record is handed out zeroed and is
// wiped, every byte of it, before its memory is given back.
#pragma once

#include "transport/link/token_connection.h"

// A zeroed record, or nullptr when there is no memory.
TokenConnection* AllocateConnection();

// Wipes and frees the record. Accepts nullptr.
void FreeConnection(TokenConnection* connection);

// Test seam: called with each record after its wipe, just before the memory
// is freed. nullptr removes the hook.
void SetConnectionFreeHookForTesting(void (*hook)(const TokenConnection* connection));
