// What the session tests share: a connection as set-up leaves it (serial
// number, suite and version from the token, attached to its session slot),
// a look at the token's session slot, and a check that a key or password
// was wiped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/shared/shared_slots.h"

namespace session_test {

// On the token reader of that index; nullptr (nothing left open) when the
// reader, the device query or the registration fails.
TokenConnection* SetUpConnection(uint32_t index);

// A copy of the token's session slot, under the global mutex; false when it
// has none (or the blocks cannot be had).
bool ReadSessionSlot(uint32_t serial, SessionSlot* copy);

// Whether every one of the size bytes is 0.
bool AllZero(const uint8_t* bytes, size_t size);

}  // namespace session_test
