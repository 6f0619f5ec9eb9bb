#include "transport/session/session_recovery.h"

#include <cstring>

#include "common/constant_time.h"
#include "common/secure_wipe.h"
#include "transport/cache/cache_locks.h"
#include "transport/login/stored_password.h"
#include "transport/login/token_login.h"
#include "transport/session/session_keys.h"
#include "transport/shared/shared_blocks.h"

namespace {

// What the connection held before the re-login, to compare with and to fall
// back on.
struct HeldSession {
  uint8_t key[kSessionKeySize];
};

void Restore(TokenConnection* connection, const HeldSession& held) {
  std::memcpy(connection->sessionKey, held.key, sizeof(held.key));
  connection->sessionOpen = 1;
}

// The connection holds a new session key: the password is kept under it,
// then the key is published (an adopted key is published already). Without
// a stored password the connection cannot log in again: it is logged out.
TokenStatus KeepNewKey(TokenConnection* connection, const char* password, SessionSlot* slot,
                       bool publish) {
  const TokenStatus status = StorePassword(password, connection);
  if (status != kStatusSuccess) {
    LeaveSessionLocally(connection);
    return status;
  }
  return publish ? EscrowSessionKey(slot, password, connection) : kStatusSuccess;
}

// The token holds a session: the key another connection published, unless
// it is the connection's own already. `replaced` tells whether the key
// changed.
TokenStatus AdoptPublished(TokenConnection* connection, const char* password, SessionSlot* slot,
                           const HeldSession& held, bool* replaced) {
  const TokenStatus status = RecoverSessionKey(password, connection, slot);
  if (status != kStatusSuccess) return status;
  connection->sessionOpen = 1;
  if (EqualInConstantTime(connection->sessionKey, held.key, sizeof(held.key))) {
    return kStatusSuccess;
  }
  *replaced = true;
  return KeepNewKey(connection, password, slot, false);
}

// A login that the token refused with 40 (a session of its own it could not
// tell): logged out, then in again.
TokenStatus LoginAfterLogout(TokenConnection* connection, const char* password) {
  const TokenStatus status = LogoutToken(connection);
  return status == kStatusSuccess ? LoginToken(connection, password) : status;
}

TokenStatus Relogin(TokenConnection* connection, const char* password, SessionSlot* slot,
                    const HeldSession& held) {
  // Logged out meanwhile, so that the login's device query is not judged
  // under the stale key.
  connection->sessionOpen = 0;
  bool replaced = false;
  TokenStatus status = LoginToken(connection, password);
  if (status == kStatusAlreadyAuthenticated) {
    status = AdoptPublished(connection, password, slot, held, &replaced);
  } else {
    if (status == kStatusCorruptedRequest) status = LoginAfterLogout(connection, password);
    if (status == kStatusSuccess) {
      replaced = true;
      status = KeepNewKey(connection, password, slot, true);
    }
  }
  if (status == kStatusWrongPassword) {
    // The password was changed elsewhere: tries are not spent on it again.
    LeaveSessionLocally(connection);
  } else if (status != kStatusSuccess && !replaced) {
    Restore(connection, held);
  }
  return status;
}

}  // namespace

TokenStatus ReestablishSession(TokenConnection* connection) {
  if (connection == nullptr) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  if (locks.TakeReader() != kStatusSuccess) return kStatusBusy;
  if (!connection->sessionOpen) return kStatusNotAuthenticated;
  FetchedPassword password;
  TokenStatus status = FetchPassword(connection, &password);
  if (status == kStatusSuccess) status = locks.TakeGlobal();
  SessionSlot* slot = nullptr;
  if (status == kStatusSuccess) {
    slot = SessionSlotAt(FindSessionSlot(connection->serial));
    if (slot == nullptr) status = kStatusNotFound;
  }
  if (status == kStatusSuccess) {
    HeldSession held;
    std::memcpy(held.key, connection->sessionKey, sizeof(held.key));
    status = Relogin(connection, password.text, slot, held);
    SecureWipe(&held, sizeof(held));
  }
  SecureWipe(&password, sizeof(password));
  return status;
}

TokenStatus RecoverAfterError(TokenConnection* connection, TokenStatus failed) {
  if (connection == nullptr) return failed;
  if (failed == kStatusSendFailed) {
    if (Reconnect(connection) != kStatusSuccess) return failed;
    // Read after the reconnect.
    if (!connection->sessionOpen) return kStatusSuccess;
    return ReestablishSession(connection) == kStatusSuccess ? kStatusSuccess : failed;
  }
  if (failed == kStatusNotAuthenticated || failed == kStatusCorruptedRequest) {
    if (!connection->sessionOpen) return failed;
    return ReestablishSession(connection) == kStatusSuccess ? kStatusSuccess : failed;
  }
  return failed;
}
