#include "transport/login/session_escrow.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "common/constant_time.h"
#include "transport/channel/key_ciphers.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/token_status.h"

namespace {

// The suite's hash and cipher as the escrow uses them.
struct EscrowSuite {
  uint32_t (*hash)(const void* data, size_t length, uint8_t out[32]);
  uint32_t (*cipher)(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt);
};

constexpr EscrowSuite kGost{HashGost32, CipherGostEcb};
constexpr EscrowSuite kDstu{HashKupyna32, CipherKalynaEcb};

uint32_t HashPassword(const EscrowSuite& suite, const char* password, uint8_t out[32]) {
  if (password == nullptr) return kStatusInternalFailure;
  return suite.hash(password, std::strlen(password), out);
}

uint32_t Escrow(const EscrowSuite& suite, SessionSlot* slot, const char* password,
                const TokenConnection* connection) {
  uint8_t key[kSessionKeySize];
  uint8_t wrappingKey[32];
  std::memcpy(key, connection->sessionKey, sizeof(key));
  uint32_t status = HashPassword(suite, password, wrappingKey);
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

uint32_t Recover(const EscrowSuite& suite, const char* password, TokenConnection* connection,
                 const SessionSlot* slot) {
  uint8_t key[kSessionKeySize];
  uint8_t wrappingKey[32];
  uint8_t check[32];
  std::memcpy(key, slot->wrappedSessionKey, sizeof(key));
  uint32_t status = HashPassword(suite, password, wrappingKey);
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

uint32_t EscrowSessionKeyGost(SessionSlot* slot, const char* password, TokenConnection* connection) {
  return Escrow(kGost, slot, password, connection);
}

uint32_t EscrowSessionKeyDstu(SessionSlot* slot, const char* password, TokenConnection* connection) {
  return Escrow(kDstu, slot, password, connection);
}

uint32_t RecoverSessionKeyGost(const char* password, TokenConnection* connection,
                               const SessionSlot* slot) {
  return Recover(kGost, password, connection, slot);
}

uint32_t RecoverSessionKeyDstu(const char* password, TokenConnection* connection,
                               const SessionSlot* slot) {
  return Recover(kDstu, password, connection, slot);
}
