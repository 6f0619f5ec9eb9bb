// The token's memory commands: ReadPage, WritePage and EraseSector over its
// two areas.
//
// Layout: the public area (1,024 bytes below version 8, else 4,096; P pages)
// and the private area (3,072 bytes, 96 pages) make one row of 32-byte
// pages, public first (pages 0..P-1, private P..P+95), erased in 1,024-byte
// sectors of 32 pages (public 0..P/32-1, private P/32..P/32+2). Erased
// memory reads 0xFF. Both areas live in the state file.
//
// The index in the parameter byte is the one the token addresses, except on
// version-1 tokens, which take page indexes plus 64 and sector indexes plus 2
// (an index below the shift, or past the last page or sector, answers 28).
//
// The token's choices, checked in this order:
// - ReadPage of a public page needs no session and answers at level 0 to a
//   plain request without a session; while a session exists, and to a
//   protected request, the reply is sealed (a process outside the session
//   then hears 22 and logs out). A private page needs a request at level 2
//   (else 40) and the session (else 21).
// - WritePage (32 bytes in data bytes 0..31) and EraseSector need a request
//   at level 2 (else 40) within the session (else 21); then the index (28);
//   a page that is not wholly erased answers 30 and is left as it is (the
//   token programs erased pages only).
// Every reply to a protected request is sealed, status-only ones included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace token_emulator {

struct TokenCore;
struct Request;
struct Reply;

inline constexpr uint8_t kCmdReadPage = 0x0B;
inline constexpr uint8_t kCmdEraseSector = 0x20;
inline constexpr uint8_t kCmdWritePage = 0x46;

inline constexpr size_t kPageSize = 32;
inline constexpr size_t kSectorSize = 1024;
inline constexpr size_t kPagesPerSector = kSectorSize / kPageSize;
inline constexpr uint8_t kVersion1PageShift = 64;
inline constexpr uint8_t kVersion1SectorShift = 2;

void HandleReadPage(TokenCore& core, const Request& request, Reply& reply);
void HandleWritePage(TokenCore& core, const Request& request, Reply& reply);
void HandleEraseSector(TokenCore& core, const Request& request, Reply& reply);

}  // namespace token_emulator
