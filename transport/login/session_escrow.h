// Sharing one login between connections: after a login the session key is
// left in the token's session slot, enciphered under a key that only the
// password gives, beside a hash of the key itself; another connection that
// knows the password deciphers it and checks it against that hash before it
// uses it, so a wrong password is told apart from a right one without any
// exchange with the token.
//
// The wrapping key is H(password) once (not the chain), the cipher is the
// suite's ECB (four GOST 28147-89 blocks or one Kalyna-256/256 block), and
// checkValue = H(session key).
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
