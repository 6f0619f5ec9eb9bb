// A token's reader mutex: held around every exchange with the token and
// around every operation of several exchanges, by whichever process of the
// user talks to it. Taken before the global mutex, never after it.
#pragma once

#include <cstdint>

#include "transport/protocol/token_status.h"

#include "platform/named_mutex.h"

struct TokenConnection;

// Creates or opens a reader's mutex under its full name, not owned; nullptr
// when it cannot be made. A connection without one fails its first wait.
NamedMutex* CreateReaderMutex(const char* name);

// The connection's reader mutex: kStatusSuccess, or kStatusBusy when it is not
// acquired in time.
TokenStatus LockDevice(TokenConnection* connection);
// Releases one take; kStatusSuccess.
TokenStatus UnlockDevice(TokenConnection* connection);
