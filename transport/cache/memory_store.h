// Changing the token's memory with the shared cache kept in step: a page
// written, a sector erased, the whole token formatted. Each holds the reader
// mutex across the token command and the cache update.
//
// When the command fails after it may have reached the token (a lost reply,
// a failed verification, a failure status), the affected area's cache is
// invalidated before the failure is answered, so that no process is shown
// contents the token may no longer hold; the same when the cache update
// fails after the token took the change.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/token_status.h"

// WritePageCommand, then CachePageWritten. 24 the reader mutex (nothing
// sent); the command's failure; the cache update's (28 for a page past the
// private area that the token accepted).
TokenStatus WritePage(TokenConnection* connection, uint32_t page, const uint8_t data[kPageSize]);

// EraseSectorCommand, then CacheSectorErased; answers as WritePage.
TokenStatus EraseSector(TokenConnection* connection, uint32_t sector);

// Formats the token for the new password (FormatTokenKupyna from version 14
// on, else FormatTokenGost), then fills both areas' caches with erased bytes
// and makes the four key entries stale (ResetAreaAfterFormat). 24 the reader
// mutex; 8 a password longer than 64 bytes (nothing sent); the format's
// failure; the reset's. After any failure but those two both areas are
// invalidated and the key entries made stale.
TokenStatus FormatDevice(TokenConnection* connection, const char* password);
