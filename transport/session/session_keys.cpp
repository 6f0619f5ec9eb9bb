#include "transport/session/session_keys.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/token_suite.h"
#include "transport/login/session_escrow.h"
#include "transport/login/stored_password.h"

namespace {

bool IsDstu(const TokenConnection* connection) { return &SuiteOf(connection->flags) == &kDstuSuite; }

}  // namespace

TokenStatus EscrowSessionKey(SessionSlot* slot, const char* password, TokenConnection* connection) {
  return IsDstu(connection) ? EscrowSessionKeyDstu(slot, password, connection)
                            : EscrowSessionKeyGost(slot, password, connection);
}

TokenStatus RecoverSessionKey(const char* password, TokenConnection* connection,
                              const SessionSlot* slot) {
  return IsDstu(connection) ? RecoverSessionKeyDstu(password, connection, slot)
                            : RecoverSessionKeyGost(password, connection, slot);
}

TokenStatus FetchPassword(TokenConnection* connection, FetchedPassword* out) {
  std::memset(out, 0, sizeof(*out));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out->text);
  return IsDstu(connection) ? FetchPasswordDstu(connection, bytes)
                            : FetchPasswordGost(connection, bytes);
}

void LeaveSessionLocally(TokenConnection* connection) {
  SecureWipe(connection->sessionKey, sizeof(connection->sessionKey));
  SecureWipe(connection->storedPassword, sizeof(connection->storedPassword));
  connection->sessionOpen = 0;
}
