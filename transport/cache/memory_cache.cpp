#include "transport/cache/memory_cache.h"

#include <cstring>

#include "transport/cache/cache_locks.h"
#include "transport/cache/key_cache.h"
#include "transport/commands/token_memory.h"
#include "transport/login/token_login.h"
#include "transport/protocol/token_limits.h"
#include "transport/shared/shared_blocks.h"

namespace {

struct AreaView {
  uint32_t firstPage;  // of the area, counted through both areas
  uint32_t pages;
  uint8_t* cache;    // in the slot
  uint32_t* loaded;  // in the slot
  uint8_t* copy;     // the connection's
};

static_assert(sizeof(SessionSlot::publicAreaCache) == kPublicAreaCapacity);
static_assert(sizeof(SessionSlot::privateAreaCache) == kPrivateAreaBytes);
static_assert(kPrivateAreaSize == kPrivateAreaBytes);

AreaView ViewArea(TokenConnection* connection, SessionSlot* slot, MemoryArea area) {
  const uint32_t publicPages = PublicAreaPages(connection->version);
  if (area == kPublicArea) {
    return {0, publicPages, slot->publicAreaCache, &slot->publicLoaded, connection->publicArea};
  }
  return {publicPages, kPrivateAreaPages, slot->privateAreaCache, &slot->privateLoaded,
          connection->privateArea};
}

bool ValidArea(MemoryArea area) { return area == kPublicArea || area == kPrivateArea; }

SessionSlot* TokenSlot(const TokenConnection* connection) {
  return SessionSlotAt(FindSessionSlot(connection->serial));
}

TokenStatus ReadAreaPages(TokenConnection* connection, MemoryArea area, const AreaView& view) {
  uint32_t logouts = 0;
  for (uint32_t page = 0; page < view.pages;) {
    const TokenStatus status =
        ReadPage(connection, view.firstPage + page, view.cache + page * kPageSize);
    if (status == kStatusSuccess) {
      ++page;
      continue;
    }
    if (area != kPublicArea || status != kStatusAlreadyAuthenticated ||
        connection->sessionOpen != 0 || logouts == kLogoutRepeatLimit) {
      return status;
    }
    ++logouts;
    const TokenStatus logout = AsStatus(LogoutToken(connection));
    if (logout != kStatusSuccess) return logout;
  }
  return kStatusSuccess;
}

TokenStatus FillKeyCache(TokenConnection* connection) {
  TokenStatus (*const getters[])(TokenConnection*, uint8_t*) = {
      CachedSigningParameters, CachedSigningPublicKey, CachedAgreementParameters,
      CachedAgreementPublicKey};
  for (auto getter : getters) {
    const TokenStatus status = getter(connection, nullptr);
    if (status != kStatusSuccess && status != kStatusKeyAbsent) return status;
  }
  return kStatusSuccess;
}

// Where a page or sector index falls: its area and its index within it.
struct Placement {
  MemoryArea area;
  uint32_t index;
  uint32_t count;  // pages or sectors of the area
};

Placement PlacePage(uint8_t version, uint32_t page) {
  const uint32_t publicPages = PublicAreaPages(version);
  if (page < publicPages) return {kPublicArea, page, publicPages};
  return {kPrivateArea, page - publicPages, kPrivateAreaPages};
}

Placement PlaceSector(uint8_t version, uint32_t sector) {
  const uint32_t publicSectors = PublicAreaSectors(version);
  if (sector < publicSectors) return {kPublicArea, sector, publicSectors};
  return {kPrivateArea, sector - publicSectors, kPrivateAreaSectors};
}

// Both mutexes, the area loaded, then `bytes` at `offset` of the area's
// cache: from `data`, or erased bytes when it is nullptr.
TokenStatus UpdateCache(TokenConnection* connection, const Placement& place, uint32_t unit,
                        const uint8_t* data) {
  if (place.index >= place.count) return kStatusAddressOutOfRange;
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeBoth();
  if (status == kStatusSuccess) status = LoadArea(connection, place.area);
  if (status != kStatusSuccess) return status;
  SessionSlot* slot = TokenSlot(connection);
  if (slot == nullptr) return kStatusInternalFailure;
  uint8_t* target = ViewArea(connection, slot, place.area).cache + place.index * unit;
  if (data != nullptr) {
    std::memcpy(target, data, unit);
  } else {
    std::memset(target, kErasedByte, unit);
  }
  return kStatusSuccess;
}

TokenStatus EraseAreaCache(TokenConnection* connection, MemoryArea area, bool keepLoaded) {
  if (!ValidArea(area)) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  const TokenStatus status = locks.TakeGlobal();
  if (status != kStatusSuccess) return status;
  SessionSlot* slot = TokenSlot(connection);
  if (slot == nullptr) return kStatusInternalFailure;
  const AreaView view = ViewArea(connection, slot, area);
  if (!keepLoaded) *view.loaded = 0;
  std::memset(view.cache, kErasedByte, view.pages * kPageSize);
  return kStatusSuccess;
}

}  // namespace

TokenStatus LoadArea(TokenConnection* connection, MemoryArea area) {
  if (!ValidArea(area)) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeBoth();
  if (status != kStatusSuccess) return status;
  SessionSlot* slot = TokenSlot(connection);
  if (slot == nullptr) return kStatusInternalFailure;
  const AreaView view = ViewArea(connection, slot, area);
  if (*view.loaded == 0) {
    status = ReadAreaPages(connection, area, view);
    if (status != kStatusSuccess) return status;
    *view.loaded = 1;
  }
  std::memcpy(view.copy, view.cache, view.pages * kPageSize);
  return area == kPublicArea ? FillKeyCache(connection) : kStatusSuccess;
}

TokenStatus InvalidateArea(TokenConnection* connection, MemoryArea area) {
  return EraseAreaCache(connection, area, false);
}

TokenStatus CachePageWritten(TokenConnection* connection, uint32_t page,
                             const uint8_t data[kPageSize]) {
  return UpdateCache(connection, PlacePage(connection->version, page), kPageSize, data);
}

TokenStatus CacheSectorErased(TokenConnection* connection, uint32_t sector) {
  return UpdateCache(connection, PlaceSector(connection->version, sector), kSectorSize, nullptr);
}

TokenStatus ResetAreaAfterFormat(TokenConnection* connection, MemoryArea area) {
  const TokenStatus status = EraseAreaCache(connection, area, true);
  if (status != kStatusSuccess || area != kPublicArea) return status;
  return InvalidateKeyCache(connection);
}

TokenStatus ReadCachedPage(TokenConnection* connection, uint32_t page,
                           uint8_t destination[kPageSize]) {
  if (page >= MemoryPageCount(connection->version)) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeReader();
  const Placement place = PlacePage(connection->version, page);
  if (status == kStatusSuccess) status = LoadArea(connection, place.area);
  if (status != kStatusSuccess) return status;
  const uint8_t* copy =
      place.area == kPublicArea ? connection->publicArea : connection->privateArea;
  std::memcpy(destination, copy + place.index * kPageSize, kPageSize);
  return kStatusSuccess;
}
