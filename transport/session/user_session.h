// The user session: one login per token for every process of the user. The
// first connection logs in and publishes the session key in the token's
// session slot, wrapped under a hash of the password; every later one
// unwraps it with its password (no exchange proves the password) and checks
// with one protected ping that the token still holds that key. The slot
// counts the connections in the session; the last one to leave logs the
// token out and wipes the escrow.
//
// A process that ends without closing keeps its share of the count: the
// token then stays logged in until the user's last process has let go of
// the shared blocks, as a crashed process's handles do on Windows.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"
#include "transport/session/session_events.h"
#include "transport/shared/shared_slots.h"

enum class SessionStart : uint8_t {
  // Join the token's session when the slot shows one, else create it.
  kJoinOrCreate,
  // Log in and publish a new session even though the slot shows users: for
  // an Open that has just formatted the token, whose old session (and its
  // escrow under the old password) is gone. The users already counted keep
  // their shares; this connection adds its own.
  kCreateAfresh,
};

// Joins or creates the token's session for a connection that is set up
// (serial number, flags and version known). Takes the reader mutex, then
// the global mutex; its event-log entries are written once both are free.
// kStatusSuccess: the connection is logged in (sessionOpen 1, session key
// and stored password valid) and counted in the slot. Otherwise the
// connection is not logged in and the slot's count is unchanged:
// kStatusInvalidParameter a password missing or longer than 64 characters
// (nothing sent); kStatusBusy a mutex; kStatusInternalFailure no shared
// blocks or no serial number; kStatusOutOfMemory no slot free;
// kStatusWrongPassword a join whose password does not unwrap the published
// key (no exchange, the slot untouched); the failure of the check, the
// login, the escrow or StorePassword.
TokenStatus OpenUserSession(TokenConnection* connection, const char* password,
                            SessionStart start = SessionStart::kJoinOrCreate);

// With both mutexes held, on a connection that has just unwrapped the
// published key: pings the token under that key (GetRandom, repeated while
// busy at most kBusyRepeatLimit times). When the token no longer holds it
// (kStatusCorruptedRequest), logs in again with the password, publishes the
// new key in the slot, marks both area caches and the four key-cache entries
// stale and reloads the public area. Its entries go to `events`.
// kStatusSuccess; kStatusInternalFailure sessionOpen clear; the ping's other
// failures; the login's or the escrow's (sessionOpen then clear);
// kStatusOutOfMemory no key-cache slot; the reload's failure.
TokenStatus CheckUserSession(TokenConnection* connection, const char* password, SessionSlot* slot,
                             SessionEvents* events);

// Leaves the token's session: one user less in the slot; the last one logs
// the token out and wipes the escrow and the private-area cache. In every
// case the connection's key, stored password and private copy are wiped and
// sessionOpen is clear (also when the logout fails). The logout's result
// (kStatusSuccess while others remain); kStatusInternalFailure no shared
// blocks or no slot for the token; kStatusBusy a mutex.
TokenStatus CloseUserSession(TokenConnection* connection);
