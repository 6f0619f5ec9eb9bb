// The escrow and the stored password in the suite of the connection's flags
// (bit 27), for the session steps that serve both suites.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"
#include "transport/shared/shared_slots.h"

// EscrowSessionKeyGost or EscrowSessionKeyDstu (transport/login/session_escrow.h).
TokenStatus EscrowSessionKey(SessionSlot* slot, const char* password, TokenConnection* connection);
// RecoverSessionKeyGost or RecoverSessionKeyDstu.
TokenStatus RecoverSessionKey(const char* password, TokenConnection* connection,
                              const SessionSlot* slot);

// The stored password, deciphered, in a buffer with room for its terminator.
struct FetchedPassword {
  char text[kStoredPasswordSize + 1];
};
// FetchPasswordGost or FetchPasswordDstu into a zeroed buffer; the caller
// wipes it when done.
TokenStatus FetchPassword(TokenConnection* connection, FetchedPassword* out);

// Forgets the connection's share of the session: key and stored password
// wiped, sessionOpen clear.
void LeaveSessionLocally(TokenConnection* connection);
