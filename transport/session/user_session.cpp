#include "transport/session/user_session.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/cache/cache_locks.h"
#include "transport/cache/memory_cache.h"
#include "transport/commands/token_random.h"
#include "transport/link/busy_pause.h"
#include "transport/login/password_keys.h"
#include "transport/login/stored_password.h"
#include "transport/login/token_login.h"
#include "transport/protocol/token_limits.h"
#include "transport/session/device_authentication.h"
#include "transport/session/session_keys.h"
#include "transport/shared/shared_blocks.h"

namespace {

// One protected GetRandom of one byte, asked again while the token is busy.
TokenStatus Ping(TokenConnection* connection) {
  uint8_t sample[1];
  TokenStatus status = ReadRandom(connection, sample, sizeof(sample));
  for (uint32_t repeat = 0; status == kStatusBusy && repeat < kBusyRepeatLimit; ++repeat) {
    BusyPause();
    status = ReadRandom(connection, sample, sizeof(sample));
  }
  SecureWipe(sample, sizeof(sample));
  return status;
}

// The token's key-cache slot, given to it when it has none; nullptr when
// every slot belongs to another token.
KeyCacheSlot* ClaimKeyCacheSlot(uint32_t serial) {
  uint32_t index = FindKeyCacheSlot(serial);
  if (index == kSharedSlotCount) index = FindKeyCacheSlot(0);
  KeyCacheSlot* slot = KeyCacheSlotAt(index);
  if (slot != nullptr) slot->serial = serial;
  return slot;
}

// After a new login: what the caches hold was read under the old session
// and may be stale; the private area is no one's to read any more.
TokenStatus MarkCachesStale(SessionSlot* slot, uint32_t serial) {
  SecureWipe(slot->privateAreaCache, sizeof(slot->privateAreaCache));
  slot->publicLoaded = 0;
  slot->privateLoaded = 0;
  KeyCacheSlot* keys = ClaimKeyCacheSlot(serial);
  if (keys == nullptr) return kStatusOutOfMemory;
  keys->signingParametersCached = 0;
  keys->signingPublicKeyCached = 0;
  keys->agreementParametersCached = 0;
  keys->agreementPublicKeyCached = 0;
  return kStatusSuccess;
}

TokenStatus JoinSession(TokenConnection* connection, const char* password, SessionSlot* slot,
                        SessionEvents* events) {
  TokenStatus status = RecoverSessionKey(password, connection, slot);
  if (status != kStatusSuccess) {
    events->Add(kEventSessionAuthFailed);
    return status;
  }
  connection->sessionOpen = 1;
  status = CheckUserSession(connection, password, slot, events);
  if (status != kStatusSuccess) {
    events->Add(kEventSessionCheckFailed);
    return status;
  }
  std::memcpy(connection->publicArea, slot->publicAreaCache, sizeof(connection->publicArea));
  return kStatusSuccess;
}

TokenStatus CreateSession(TokenConnection* connection, const char* password, SessionSlot* slot,
                          SessionEvents* events) {
  const TokenStatus status = AuthenticateAndEscrow(slot, connection, password);
  if (status != kStatusSuccess) {
    events->Add(kEventDeviceAuthFailed);
    return status;
  }
  slot->serial = connection->serial;
  return kStatusSuccess;
}

// The token's session slot, or the first free one for a token seen for the
// first time; nullptr when there is neither.
SessionSlot* SessionSlotFor(uint32_t serial) {
  uint32_t index = FindSessionSlot(serial);
  if (index == kSharedSlotCount) index = FindSessionSlot(0);
  return SessionSlotAt(index);
}

TokenStatus OpenLocked(TokenConnection* connection, const char* password, SessionStart start,
                       SessionEvents* events) {
  SessionSlot* slot = SessionSlotFor(connection->serial);
  if (slot == nullptr) {
    events->Add(kEventSessionCreateFailed);
    return kStatusOutOfMemory;
  }
  const bool join = slot->serial == connection->serial && slot->sessionUsers != 0 &&
                    start == SessionStart::kJoinOrCreate;
  TokenStatus status = join ? JoinSession(connection, password, slot, events)
                            : CreateSession(connection, password, slot, events);
  if (status == kStatusSuccess) {
    status = StorePassword(password, connection);
    if (status != kStatusSuccess) events->Add(kEventSessionConfigFailed);
  }
  if (status != kStatusSuccess) {
    LeaveSessionLocally(connection);
    return status;
  }
  // Counted only now that the connection can log in again on its own.
  ++slot->sessionUsers;
  return kStatusSuccess;
}

}  // namespace

TokenStatus OpenUserSession(TokenConnection* connection, const char* password,
                            SessionStart start) {
  size_t length = 0;
  if (connection == nullptr || !PasswordFits(password, &length)) return kStatusInvalidParameter;
  // Declared first, so that the entries are written after the locks are gone.
  SessionEvents events;
  CacheLocks locks(connection);
  if (locks.TakeReader() != kStatusSuccess) {
    events.Add(kEventReaderWaitFailed);
    return kStatusBusy;
  }
  const TokenStatus status = locks.TakeGlobal();
  if (status != kStatusSuccess) {
    events.Add(status == kStatusBusy ? kEventSessionWaitFailed : kEventSessionInitFailed);
    return status;
  }
  return OpenLocked(connection, password, start, &events);
}

TokenStatus CheckUserSession(TokenConnection* connection, const char* password, SessionSlot* slot,
                             SessionEvents* events) {
  if (!connection->sessionOpen) {
    events->Add(kEventCheckInitFailed);
    return kStatusInternalFailure;
  }
  TokenStatus status = Ping(connection);
  if (status == kStatusSuccess) return kStatusSuccess;
  if (status != kStatusCorruptedRequest) {
    events->Add(kEventDeviceExchangeFailed);
    return status;
  }
  // The token no longer holds this key. Logged out, the login's own device
  // query is not judged under the stale key.
  connection->sessionOpen = 0;
  status = AuthenticateAndEscrow(slot, connection, password);
  if (status != kStatusSuccess) {
    events->Add(kEventDeviceAuthFailed);
    return status;
  }
  status = MarkCachesStale(slot, connection->serial);
  if (status != kStatusSuccess) {
    events->Add(kEventSessionInitFailed);
    return status;
  }
  status = LoadArea(connection, kPublicArea);
  if (status != kStatusSuccess) events->Add(kEventDeviceReadFailed);
  return status;
}

namespace {

// The last user is gone: the token is logged out and nothing of the session
// stays in the slot.
TokenStatus EndSession(TokenConnection* connection, SessionSlot* slot) {
  const TokenStatus status = LogoutToken(connection);
  SecureWipe(slot->wrappedSessionKey, sizeof(slot->wrappedSessionKey));
  SecureWipe(slot->checkValue, sizeof(slot->checkValue));
  SecureWipe(slot->privateAreaCache, sizeof(slot->privateAreaCache));
  slot->privateLoaded = 0;
  return status;
}

TokenStatus CloseLocked(TokenConnection* connection, CacheLocks* locks) {
  if (!SharedBlocksMapped()) return kStatusInternalFailure;
  if (locks->TakeReader() != kStatusSuccess) return kStatusBusy;
  TokenStatus status = locks->TakeGlobal();
  if (status != kStatusSuccess) return status;
  SessionSlot* slot = SessionSlotAt(FindSessionSlot(connection->serial));
  if (slot == nullptr || connection->serial == 0) return kStatusInternalFailure;
  if (slot->sessionUsers == 0) return kStatusSuccess;
  return --slot->sessionUsers == 0 ? EndSession(connection, slot) : kStatusSuccess;
}

}  // namespace

TokenStatus CloseUserSession(TokenConnection* connection) {
  if (connection == nullptr) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  const TokenStatus status = CloseLocked(connection, &locks);
  LeaveSessionLocally(connection);
  SecureWipe(connection->privateArea, sizeof(connection->privateArea));
  return status;
}
