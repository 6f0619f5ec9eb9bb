#include "transport/login/stored_password.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/key_ciphers.h"
#include "transport/channel/token_suite.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

namespace {

static_assert(kStoredPasswordSize == kMaxPasswordLength);
// Whole cipher blocks in both suites.
static_assert(kStoredPasswordSize % kGostCipherBlockSize == 0);
static_assert(kStoredPasswordSize % kKalynaCipherBlockSize == 0);

TokenStatus Store(const TokenSuite& suite, TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  std::memset(connection->storedPassword, 0, sizeof(connection->storedPassword));
  std::memcpy(connection->storedPassword, password, length);
  const TokenStatus status =
      suite.cipher(connection->sessionKey, connection->storedPassword, kStoredPasswordSize, true);
  if (status != kStatusSuccess) {
    SecureWipe(connection->storedPassword, sizeof(connection->storedPassword));
  }
  return status;
}

TokenStatus Fetch(const TokenSuite& suite, TokenConnection* connection,
                  uint8_t out[kStoredPasswordSize]) {
  std::memcpy(out, connection->storedPassword, kStoredPasswordSize);
  const TokenStatus status = suite.cipher(connection->sessionKey, out, kStoredPasswordSize, false);
  if (status != kStatusSuccess) SecureWipe(out, kStoredPasswordSize);
  return status;
}

}  // namespace

TokenStatus StorePasswordGost(TokenConnection* connection, const char* password) {
  return Store(kGostSuite, connection, password);
}

TokenStatus StorePasswordDstu(TokenConnection* connection, const char* password) {
  return Store(kDstuSuite, connection, password);
}

TokenStatus StorePassword(const char* password, TokenConnection* connection) {
  return Store(SuiteOf(connection->flags), connection, password);
}

TokenStatus FetchPasswordGost(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(kGostSuite, connection, out);
}

TokenStatus FetchPasswordDstu(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(kDstuSuite, connection, out);
}
