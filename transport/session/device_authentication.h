// A login of the connection that also succeeds while the token still holds
// a session nobody shares any more (one left by a process that ended, or by
// a token reset the host did not notice): that session is logged out first.
//
// The callers hold the reader mutex, and for the escrow the global mutex too.
#pragma once

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"
#include "transport/shared/shared_slots.h"

// LoginToken; while it answers kStatusAlreadyAuthenticated, Logout and log in
// again, at most kLogoutRepeatLimit times (then kStatusAlreadyAuthenticated).
// kStatusSuccess with the new session key in the connection; otherwise the
// login's code.
TokenStatus AuthenticateDevice(TokenConnection* connection, const char* password);

// AuthenticateDevice, then the new session key published in the slot under
// the password. The first failure, or kStatusSuccess.
TokenStatus AuthenticateAndEscrow(SessionSlot* slot, TokenConnection* connection,
                                  const char* password);
