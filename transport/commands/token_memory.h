// The three memory commands, one exchange each: a page read, a page write
// and a sector erase (page and sector indexes as in
// transport/protocol/memory_layout.h; version-1 tokens get them shifted).
//
// None takes the reader mutex beyond the one of its exchange: the callers
// (transport/cache) hold it around their sequences. An index whose shifted
// value does not fit the parameter byte (above 255) answers 8, nothing sent.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/memory_layout.h"
#include "transport/protocol/token_status.h"

// ReadPage (0x0B), parameter = the index as sent, requested at level 0 when
// that index lies in the public area, else at level 2 (so every page of a
// version-1 token is asked for at level 2). The failure of the protection or
// the transmission; 40 a reply below the requested level; 22 a protected
// reply while the connection is not logged in; 40 a failed verification;
// the token's status; 0 with the page's 32 bytes in `destination`.
// A public page that a version-1 token seals while the connection is not
// logged in is verified under the connection's all-zero key and accepted
// when it verifies; a failed verification then answers 22.
TokenStatus ReadPage(TokenConnection* connection, uint32_t page, uint8_t destination[kPageSize]);

// WritePage (0x46): the index as sent and the 32 bytes, at level 2. 0; the
// protection's or transmission's failure; 40 for a reply at level 0 or one
// that fails verification; the token's status (28, 30, 32 ...).
TokenStatus WritePageCommand(TokenConnection* connection, uint32_t page,
                             const uint8_t data[kPageSize]);

// EraseSector (0x20): the sector index as sent, no data; answers as
// WritePageCommand (31 from the token: the erase failed).
TokenStatus EraseSectorCommand(TokenConnection* connection, uint32_t sector);
