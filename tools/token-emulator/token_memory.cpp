#include "tools/token-emulator/token_memory.h"

#include <algorithm>

#include "tools/token-emulator/token_commands.h"
#include "tools/token-emulator/token_state.h"

namespace token_emulator {
namespace {

size_t PublicPages(const TokenCore& core) { return PublicAreaSize(core.persistent.version) / kPageSize; }

size_t PageCount(const TokenCore& core) { return PublicPages(core) + kPrivateAreaSize / kPageSize; }

// The index the token addresses, from the one sent; false when there is none.
bool Unshifted(const TokenCore& core, uint8_t sent, uint8_t shift, size_t count, size_t& index) {
  const size_t offset = core.persistent.version == 1 ? shift : 0;
  if (sent < offset || sent - offset >= count) return false;
  index = sent - offset;
  return true;
}

// The first byte of a run of `size` bytes at `offset` in the row of both
// areas (a run never crosses from one area into the other).
uint8_t* MemoryAt(TokenCore& core, size_t offset) {
  PersistentState& s = core.persistent;
  if (offset < s.publicArea.size()) return s.publicArea.data() + offset;
  return s.privateArea.data() + (offset - s.publicArea.size());
}

bool AddressOk(const TokenCore& core, uint8_t sent, uint8_t shift, size_t count, size_t& index,
               Reply& reply) {
  if (Unshifted(core, sent, shift, count, index)) return true;
  reply.status = kStatusAddressOutsideArea;
  return false;
}

}  // namespace

void HandleReadPage(TokenCore& core, const Request& request, Reply& reply) {
  size_t page = 0;
  if (!AddressOk(core, request.parameter, kVersion1PageShift, PageCount(core), page, reply)) return;
  reply.level = core.sessionOpen ? kLevelSealed : kLevelNone;
  if (page >= PublicPages(core) && !SealedInSession(core, request, reply)) return;
  const uint8_t* bytes = MemoryAt(core, page * kPageSize);
  std::copy_n(bytes, kPageSize, reply.data);
}

void HandleWritePage(TokenCore& core, const Request& request, Reply& reply) {
  size_t page = 0;
  if (!SealedInSession(core, request, reply) ||
      !AddressOk(core, request.parameter, kVersion1PageShift, PageCount(core), page, reply)) {
    return;
  }
  uint8_t* bytes = MemoryAt(core, page * kPageSize);
  if (!std::all_of(bytes, bytes + kPageSize, [](uint8_t b) { return b == kErasedByte; })) {
    reply.status = kStatusPageNotErased;
    return;
  }
  std::copy_n(request.data, kPageSize, bytes);
  core.persistentChanged = true;
}

void HandleEraseSector(TokenCore& core, const Request& request, Reply& reply) {
  size_t sector = 0;
  if (!SealedInSession(core, request, reply) ||
      !AddressOk(core, request.parameter, kVersion1SectorShift, PageCount(core) / kPagesPerSector, sector,
                 reply)) {
    return;
  }
  std::fill_n(MemoryAt(core, sector * kSectorSize), kSectorSize, kErasedByte);
  core.persistentChanged = true;
}

}  // namespace token_emulator
