#include "transport/cache/memory_store.h"

#include <cstddef>

#include "transport/cache/cache_locks.h"
#include "transport/cache/key_cache.h"
#include "transport/cache/memory_cache.h"
#include "transport/commands/token_memory.h"
#include "transport/login/password_keys.h"
#include "transport/login/token_login.h"
#include "transport/protocol/version_gates.h"

namespace {

MemoryArea AreaOfPage(uint8_t version, uint32_t page) {
  return page < PublicAreaPages(version) ? kPublicArea : kPrivateArea;
}

MemoryArea AreaOfSector(uint8_t version, uint32_t sector) {
  return sector < PublicAreaSectors(version) ? kPublicArea : kPrivateArea;
}

// The token's change, then the cache's; the area invalidated after a failure
// of either.
template <typename Command, typename Update>
TokenStatus ChangeMemory(TokenConnection* connection, MemoryArea area, Command command,
                         Update update) {
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeReader();
  if (status != kStatusSuccess) return status;
  status = command();
  if (status == kStatusSuccess) status = update();
  if (status != kStatusSuccess) InvalidateArea(connection, area);
  return status;
}

void ForgetTokenContents(TokenConnection* connection) {
  InvalidateArea(connection, kPublicArea);
  InvalidateArea(connection, kPrivateArea);
  InvalidateKeyCache(connection);
}

TokenStatus FormatToken(TokenConnection* connection, const char* password) {
  return AsStatus(FormatsWithDstu(connection->version) ? FormatTokenKupyna(connection, password)
                                                       : FormatTokenGost(connection, password));
}

}  // namespace

TokenStatus WritePage(TokenConnection* connection, uint32_t page, const uint8_t data[kPageSize]) {
  return ChangeMemory(
      connection, AreaOfPage(connection->version, page),
      [&] { return WritePageCommand(connection, page, data); },
      [&] { return CachePageWritten(connection, page, data); });
}

TokenStatus EraseSector(TokenConnection* connection, uint32_t sector) {
  return ChangeMemory(
      connection, AreaOfSector(connection->version, sector),
      [&] { return EraseSectorCommand(connection, sector); },
      [&] { return CacheSectorErased(connection, sector); });
}

TokenStatus FormatDevice(TokenConnection* connection, const char* password) {
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeReader();
  if (status != kStatusSuccess) return status;
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  status = FormatToken(connection, password);
  if (status == kStatusSuccess) status = ResetAreaAfterFormat(connection, kPublicArea);
  if (status == kStatusSuccess) status = ResetAreaAfterFormat(connection, kPrivateArea);
  if (status != kStatusSuccess) ForgetTokenContents(connection);
  return status;
}
