// What other connections need to share a login: the session key wrapped
// under a hash of the password in the token's session slot, with a check
// value that tells whether a password unwraps it.
//
// wrappedSessionKey = the session key enciphered in ECB under H(password)
// (a single hash, not the chain): four GOST 28147-89 blocks, or one
// Kalyna-256/256 block. checkValue = H(session key).
//
// The callers hold the reader mutex and the global mutex around each of
// these.
#pragma once

#include <cstdint>

#include "transport/shared/shared_slots.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Publishes the connection's session key in the slot. checkValue is written
// before the key is wrapped, so a failure while wrapping leaves a check value
// that no password matches until the next escrow. kStatusSuccess;
// kStatusOutOfMemory (DSTU: no context); kStatusInternalFailure (a cipher or
// hash step refused).
TokenStatus EscrowSessionKeyGost(SessionSlot* slot, const char* password,
                                 TokenConnection* connection);
TokenStatus EscrowSessionKeyDstu(SessionSlot* slot, const char* password,
                                 TokenConnection* connection);

// Unwraps the slot's key with the password into the connection's sessionKey
// (sessionOpen is the caller's to set). kStatusSuccess; kStatusWrongPassword
// when the unwrapped key does not match the check value (the connection is
// not changed); kStatusOutOfMemory (DSTU: no context); kStatusInternalFailure
// (a step refused).
TokenStatus RecoverSessionKeyGost(const char* password, TokenConnection* connection,
                                  const SessionSlot* slot);
TokenStatus RecoverSessionKeyDstu(const char* password, TokenConnection* connection,
                                  const SessionSlot* slot);
