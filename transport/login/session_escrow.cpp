#include "transport/login/session_escrow.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "common/constant_time.h"
#include "transport/channel/token_suite.h"
#include "transport/protocol/token_status.h"

namespace {

TokenStatus HashPassword(const TokenSuite& suite, const char* password, uint8_t out[32]) {
  if (password == nullptr) return kStatusInternalFailure;
  return suite.hash(password, std::strlen(password), out);
}

TokenStatus Escrow(const TokenSuite& suite, SessionSlot* slot, const char* password,
                   const TokenConnection* connection) {
  uint8_t key[kSessionKeySize];
  uint8_t wrappingKey[32];
  std::memcpy(key, connection->sessionKey, sizeof(key));
  TokenStatus status = HashPassword(suite, password, wrappingKey);
  if (status == kStatusSuccess) {
    std::memset(slot->checkValue, 0, sizeof(slot->checkValue));
    status = suite.hash(key, sizeof(key), slot->checkValue);
  }
  if (status == kStatusSuccess) status = suite.cipher(wrappingKey, key, sizeof(key), true);
  if (status == kStatusSuccess) std::memcpy(slot->wrappedSessionKey, key, sizeof(key));
  SecureWipe(wrappingKey, sizeof(wrappingKey));
  SecureWipe(key, sizeof(key));
  return status;
}

TokenStatus Recover(const TokenSuite& suite, const char* password, TokenConnection* connection,
                    const SessionSlot* slot) {
  uint8_t key[kSessionKeySize];
  uint8_t wrappingKey[32];
  uint8_t check[32];
  std::memcpy(key, slot->wrappedSessionKey, sizeof(key));
  TokenStatus status = HashPassword(suite, password, wrappingKey);
  if (status == kStatusSuccess) status = suite.cipher(wrappingKey, key, sizeof(key), false);
  if (status == kStatusSuccess) status = suite.hash(key, sizeof(key), check);
  if (status == kStatusSuccess && !EqualInConstantTime(check, slot->checkValue, sizeof(check))) {
    status = kStatusWrongPassword;
  }
  if (status == kStatusSuccess) std::memcpy(connection->sessionKey, key, sizeof(key));
  SecureWipe(check, sizeof(check));
  SecureWipe(wrappingKey, sizeof(wrappingKey));
  SecureWipe(key, sizeof(key));
  return status;
}

}  // namespace

TokenStatus EscrowSessionKeyGost(SessionSlot* slot, const char* password,
                                 TokenConnection* connection) {
  return Escrow(kGostSuite, slot, password, connection);
}

TokenStatus EscrowSessionKeyDstu(SessionSlot* slot, const char* password,
                                 TokenConnection* connection) {
  return Escrow(kDstuSuite, slot, password, connection);
}

TokenStatus RecoverSessionKeyGost(const char* password, TokenConnection* connection,
                                  const SessionSlot* slot) {
  return Recover(kGostSuite, password, connection, slot);
}

TokenStatus RecoverSessionKeyDstu(const char* password, TokenConnection* connection,
                                  const SessionSlot* slot) {
  return Recover(kDstuSuite, password, connection, slot);
}
