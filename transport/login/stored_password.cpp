#include "transport/login/stored_password.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/key_ciphers.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

namespace {

static_assert(kStoredPasswordSize == kMaxPasswordLength);
static_assert(kStoredPasswordSize % 32 == 0);  // whole blocks in both suites

using Cipher = uint32_t (*)(const uint8_t*, uint8_t*, size_t, bool);

uint32_t Store(TokenConnection* connection, const char* password, Cipher cipher) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  std::memset(connection->storedPassword, 0, sizeof(connection->storedPassword));
  std::memcpy(connection->storedPassword, password, length);
  const uint32_t status = cipher(connection->sessionKey, connection->storedPassword, kStoredPasswordSize, true);
  if (status != kStatusSuccess) {
    SecureWipe(connection->storedPassword, sizeof(connection->storedPassword));
  }
  return status;
}

uint32_t Fetch(TokenConnection* connection, uint8_t out[kStoredPasswordSize], Cipher cipher) {
  std::memcpy(out, connection->storedPassword, kStoredPasswordSize);
  const uint32_t status = cipher(connection->sessionKey, out, kStoredPasswordSize, false);
  if (status != kStatusSuccess) SecureWipe(out, kStoredPasswordSize);
  return status;
}

}  // namespace

uint32_t StorePasswordGost(TokenConnection* connection, const char* password) {
  return Store(connection, password, CipherGostEcb);
}

uint32_t StorePasswordDstu(TokenConnection* connection, const char* password) {
  return Store(connection, password, CipherKalynaEcb);
}

uint32_t StorePassword(const char* password, TokenConnection* connection) {
  return IsDstuSuite(connection->flags) ? StorePasswordDstu(connection, password)
                                        : StorePasswordGost(connection, password);
}

uint32_t FetchPasswordGost(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(connection, out, CipherGostEcb);
}

uint32_t FetchPasswordDstu(TokenConnection* connection, uint8_t out[kStoredPasswordSize]) {
  return Fetch(connection, out, CipherKalynaEcb);
}
