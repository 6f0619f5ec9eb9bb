// The three password exchanges of a connection: Format gives the token a new
// password, Login proves the password and receives a new session key from
// the token, Logout ends the session.
//
// The callers hold the connection's reader mutex around each of these; the
// operations take no lock of their own beyond the one of each exchange.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Formats the token for the password: Format (0x0C) with V10000 of the GOST
// chain, or FormatDstu (0x8C) with that of the Kupyna chain, at level 0. The
// reply's status is the answer; the reply is not verified and the
// connection's session state does not change. kStatusInvalidParameter for a
// password longer than 64 bytes and the chain's failure (Kupyna), before
// anything is sent.
TokenStatus FormatTokenGost(TokenConnection* connection, const char* password);
TokenStatus FormatTokenKupyna(TokenConnection* connection, const char* password);

// Logs in with the password: reads the device information, keeps its flags
// in the connection (they choose the suite), sends Login (0x01) or LoginDstu
// (0x81) with V10000 protected at level 2 under K, and takes the session key
// from the reply once it is verified under K. kStatusSuccess with sessionKey
// set and sessionOpen 1. Otherwise nothing but the flags changes:
// kStatusInvalidParameter for a password longer than 64 bytes (nothing sent),
// the failure of the device query, of the chain or of the exchange, the
// token's status (looked at first), kStatusCorruptedRequest for a reply at
// level 0 or one that fails verification.
TokenStatus LoginToken(TokenConnection* connection, const char* password);

// Logout (0x14) at level 0. kStatusSuccess with the session key wiped and
// sessionOpen 0;
// a failed exchange or a nonzero status is the answer and changes nothing.
TokenStatus LogoutToken(TokenConnection* connection);
