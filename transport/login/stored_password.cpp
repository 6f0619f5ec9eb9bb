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

uint32_t Store(const TokenSuite& suite, TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  std::memset(connection->storedPassword, 0, sizeof(connection->storedPassword));
  std::memcpy(connection->storedPassword, password, length);
  const uint32_t status =
      suite.cipher(connection->sessionKey, connection->storedPassword, kStoredPasswordSize, true);
  if (status != kStatusSuccess) {
    SecureWipe(connection->storedPassword, sizeof(connection->storedPassword));
  }
  return status;
}

uint32_t Fetch(const TokenSuite& suite, TokenConnection* connection,
               uint8_t out[kStoredPasswordSize]) {
  std::memcpy(out, connection->storedPassword, kStoredPasswordSize);
  const uint32_t status = suite.cipher(connection->sessionKey, out, kStoredPasswordSize, false);
  if (status != kStatusSuccess) SecureWipe(out, kStoredPasswordSize);
  return status;
}

}  // namespace

uint32_t StorePasswordGost(TokenConnection* connection, const char* password) {
  return Store(kGostSuite, connection, password);
}

uint32_t StorePasswordDstu(TokenConnection* connection, const char* password) {
  return Store(kDstuSuite, connection, password);
}

uint32_t StorePassword(const char* password, TokenConnection* connection) {
  return Store(SuiteOf(connection->flags), connection, password);
}

uint32_t FetchPasswordGost(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(kGostSuite, connection, out);
}

uint32_t FetchPasswordDstu(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(kDstuSuite, connection, out);
}
