// The password kept in a connection, enciphered under its session key, so
// that the connection can log in again on its own: the password's bytes,
// zeros up to 64 bytes, in ECB (eight GOST 28147-89 blocks, or two
// Kalyna-256/256 blocks). It deciphers only while the same session key is in
// the connection, so it is written again after every login or join.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"

// Enciphers the password into storedPassword under sessionKey, in the suite
// of bit 27 of the connection's flags. 0; 8 for a password longer than 64
// bytes (storedPassword is left as it was); 4 (DSTU: no memory for the
// cipher context) or 100 (a cipher step refused), storedPassword then zero.
uint32_t StorePassword(const char* password, TokenConnection* connection);
uint32_t StorePasswordGost(TokenConnection* connection, const char* password);
uint32_t StorePasswordDstu(TokenConnection* connection, const char* password);

// Deciphers storedPassword under sessionKey into out (64 bytes). A caller
// reads it into a zeroed 65-byte buffer, so a 64-byte password keeps its
// terminator. 0; 4 (DSTU: no memory) or 100 (a step refused), out then zero.
uint32_t FetchPasswordGost(TokenConnection* connection, uint8_t out[kStoredPasswordSize]);
uint32_t FetchPasswordDstu(TokenConnection* connection, uint8_t out[kStoredPasswordSize]);
