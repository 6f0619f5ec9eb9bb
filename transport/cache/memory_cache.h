// The memory cache: each token's two memory areas in its SessionSlot of the
// shared "Memory" block, every page read from the token once for all
// processes and connections of the user, and each connection's own copy of
// both areas, refreshed from the shared cache on every read.
//
// An area's cache is loaded (its flag 1: it holds the whole area) or not.
// Page and sector indexes count through both areas
// (transport/protocol/memory_layout.h). An area other than kPublicArea and
// kPrivateArea answers 8.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/token_status.h"

// Makes the area's cache complete (when it is not loaded: every page read
// with ReadPage, in ascending order, straight into the cache) and copies it
// into the connection's copy; for the public area then fills the key cache
// (the four getters of transport/cache/key_cache.h without destination, each
// after the previous answered 0 or 26). A public page that answers 22 while
// the connection is not logged in logs the token out and is read again, at
// most kLogoutRepeatLimit times in one load. Holds both mutexes throughout.
// 0 (also when a key is absent); 100 no serial number, no shared blocks or
// no session slot; 24; the first failed read, logout or getter. A load that
// fails leaves the flag clear and the connection's copy as it was.
TokenStatus LoadArea(TokenConnection* connection, MemoryArea area);

// The area's cache not loaded and filled with erased bytes. Global mutex
// only. 0; 100 no serial number, no shared blocks or no slot; 24.
TokenStatus InvalidateArea(TokenConnection* connection, MemoryArea area);

// A page the token has taken, into the cache of its area (loaded first).
// 28 for an index past the private area (checked first, nothing loaded);
// else as LoadArea. Both mutexes.
TokenStatus CachePageWritten(TokenConnection* connection, uint32_t page,
                             const uint8_t data[kPageSize]);

// A sector the token has erased, as erased bytes into the cache of its area
// (loaded first). 28 for a sector past the private area; else as LoadArea.
TokenStatus CacheSectorErased(TokenConnection* connection, uint32_t sector);

// After a format: the area's cache filled with erased bytes, its flag as it
// was; for the public area also the four key-cache entries stale. Takes the
// global mutex only; the caller holds the reader mutex. 0; 100; 24; the
// first failed invalidator.
TokenStatus ResetAreaAfterFormat(TokenConnection* connection, MemoryArea area);

// The page from the connection's copy, after LoadArea for its area; the
// reader mutex is held across both. 8 for an index at or past the end of
// the private area (128 below version 8, else 224); else as LoadArea.
TokenStatus ReadCachedPage(TokenConnection* connection, uint32_t page,
                           uint8_t destination[kPageSize]);
