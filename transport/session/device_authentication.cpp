#include "transport/session/device_authentication.h"

#include "transport/login/token_login.h"
#include "transport/protocol/token_limits.h"
#include "transport/session/session_keys.h"

TokenStatus AuthenticateDevice(TokenConnection* connection, const char* password) {
  TokenStatus status = LoginToken(connection, password);
  for (uint32_t repeat = 0; status == kStatusAlreadyAuthenticated && repeat < kLogoutRepeatLimit;
       ++repeat) {
    // Whatever the logout answers, the login is tried again.
    LogoutToken(connection);
    status = LoginToken(connection, password);
  }
  return status;
}

TokenStatus AuthenticateAndEscrow(SessionSlot* slot, TokenConnection* connection,
                                  const char* password) {
  const TokenStatus status = AuthenticateDevice(connection, password);
  if (status != kStatusSuccess) return status;
  return EscrowSessionKey(slot, password, connection);
}
