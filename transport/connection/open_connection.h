// Opening a token connection by device number: a token's serial number, for
// which the token readers are searched in list order, or the number of a
// card handle that the host registered (registered_handle_card.h), used as
// the host gave it. A connection opened here ends with CloseConnection
// (transport/link/token_reader.h).
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// A set-up connection to the token of that number (attached to its session
// slot, its public area loaded, its clock brought to the host's), or nullptr.
// The serial search ends at the first token reader that cannot be connected,
// at the token that reports the number when it cannot be attached or its
// area cannot be loaded, or at the end of the list; tokens that report
// another serial (or none) are passed over. A handle number's card is never
// disconnected here. A serial whose bits include all of kHandleNumberBase
// is taken for a handle number.
TokenConnection* OpenConnection(uint32_t number);

// kStatusSuccess with the connection, or kStatusNotFound with nullptr.
TokenStatus OpenConnectionById(uint32_t number, TokenConnection** connection);

// Sets a connection up on a connected card: takes card, context and the
// reader mutex of that name, reads the device information, matches the
// serial (matchSerial; else takes the token's), attaches the connection to
// the session slot, loads the public area and synchronises the clock (its
// failures are not looked at). kStatusSuccess; the device information's
// failure or kStatusNotFound for another serial (*stop = 0: the search goes
// on); the attach's or the load's failure (*stop = 1: the search gives up).
// On a failure the reader mutex is closed and the connection is attached to
// no slot; card and context are the caller's to release.
TokenStatus InitConnection(uint32_t card, uint32_t context, uint32_t* stop,
                           TokenConnection* connection, const char* mutexName,
                           bool matchSerial);
