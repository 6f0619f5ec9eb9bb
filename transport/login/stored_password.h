// The password kept in a connection, enciphered under its session key, so
// that the connection can log in again on its own: the password's bytes,
// zeros up to 64 bytes, in ECB (eight GOST 28147-89 blocks, or two
// Kalyna-256/256 blocks). It deciphers only while the same session key is in
// the connection, so it is written again after every login or join.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Enciphers the password into storedPassword under sessionKey, in the suite
// of bit 27 of the connection's flags. kStatusSuccess; kStatusInvalidParameter
// for a password longer than 64 bytes (storedPassword is left as it was);
// kStatusOutOfMemory (DSTU: no cipher context) or kStatusInternalFailure (a
// cipher step refused), storedPassword then zero.
TokenStatus StorePassword(const char* password, TokenConnection* connection);
TokenStatus StorePasswordGost(TokenConnection* connection, const char* password);
TokenStatus StorePasswordDstu(TokenConnection* connection, const char* password);

// Deciphers storedPassword under sessionKey into out (64 bytes). A caller
// reads it into a zeroed 65-byte buffer, so a 64-byte password keeps its
// terminator. kStatusSuccess; kStatusOutOfMemory (DSTU: no memory) or
// kStatusInternalFailure (a step refused), out then zero.
TokenStatus FetchPasswordGost(TokenConnection* connection, uint8_t out[kStoredPasswordSize]);
TokenStatus FetchPasswordDstu(TokenConnection* connection, uint8_t out[kStoredPasswordSize]);
