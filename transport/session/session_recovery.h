// Recovery after a failed token step: a fresh card handle after a send
// failure, a new login (or the key another connection published) after the
// token lost the session, and whether the caller repeats the step.
//
// Callers: run the step; when it fails with code c, RecoverAfterError(c);
// when that answers kStatusSuccess, run the step once more and take its
// result; otherwise fail.
#pragma once

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Walks the token readers in list order for the token of the connection's
// serial number (the walk ends at the first reader that cannot be
// connected) and gives the connection the fresh card handle and context;
// the old ones go, unless they are the host's (borrowed goes with them, so a
// registered handle is never disconnected or released by the plug-in, and
// the fresh handles are the plug-in's to release at Close).
// kStatusSuccess; kStatusNotFound no such token, or the token now behind
// another reader (another reader mutex); kStatusBusy the reader mutex.
TokenStatus Reconnect(TokenConnection* connection);

// Logs in again with the stored password, holding the reader mutex and the
// global mutex across it; while the token holds a session (another
// connection logged in first), takes the key published in the slot instead.
// After a new login the stored password is written under the new key, then
// the key is published. sessionUsers does not change.
// kStatusSuccess (also when the published key is the connection's own);
// kStatusBusy a mutex; kStatusNotAuthenticated sessionOpen clear;
// kStatusNotFound no slot for the token; the failure of a step. After
// kStatusWrongPassword (the password was changed elsewhere) the connection
// stays logged out and its stored password is wiped, so that later recovery
// ends at kStatusNotAuthenticated instead of spending the token's tries;
// after any other failure it is logged in as before.
TokenStatus ReestablishSession(TokenConnection* connection);

// kStatusSuccess when the caller shall repeat the failed step once, else
// `failed` unchanged: kStatusSendFailed reconnects (and re-establishes the
// session when the connection is logged in); kStatusNotAuthenticated and
// kStatusCorruptedRequest re-establish a logged-in connection's session;
// every other code is answered at once.
TokenStatus RecoverAfterError(TokenConnection* connection, TokenStatus failed);
