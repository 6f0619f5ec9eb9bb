// The token's password changed from within the session: the token takes the
// new value and keeps the session and its key.
#pragma once

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Sends ChangePassword (0x3C) or ChangePasswordDstu (0xBC) with V10000 of the
// new password, protected at level 2 under the session key, holding the
// reader mutex throughout. Once the token has taken it, the session key is
// published again in the token's slot under the new password (so that joins
// with the new password succeed and the old one is refused) and the
// connection's stored password is replaced; StorePassword runs whatever the
// escrow answered.
// kStatusSuccess; kStatusInvalidParameter a new password missing or longer
// than 64 characters (nothing sent); kStatusBusy the reader mutex; the
// chain's, the protection's or the transmission's failure; the token's
// status (not verified: the token refuses in the clear);
// kStatusCorruptedRequest an unprotected reply, or the verification's code;
// then StorePassword's failure, or the escrow's (kStatusBusy the global
// mutex, kStatusInternalFailure no shared blocks or no slot).
TokenStatus ChangeTokenPassword(TokenConnection* connection, const char* newPassword);
