#include "transport/login/token_login.h"

#include <cstring>

#include "common/constant_time.h"
#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/queries/device_queries.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_status.h"

namespace {

// Sends a prepared level-0 request and answers the exchange's failure or the
// reply's status. The block carried a password value: it is wiped.
uint32_t SendUnverified(TokenConnection* connection, SecureBlock* block) {
  uint32_t status = TransmitBlock(connection, block);
  if (status == kStatusSuccess) status = BlockStatus(block);
  SecureWipe(block, sizeof(*block));
  return status;
}

// The login request of the connection's suite: V10000 in the data field
// (kept in `sent` too), protected at level 2 under K, which stays in key for
// the reply.
uint32_t BuildLoginRequest(uint32_t flags, const char* password, SecureBlock* block,
                           uint8_t key[kProtectionKeySize], uint8_t sent[kSessionKeySize]) {
  if (IsDstuSuite(flags)) {
    StartRequest(block, TokenCommand::LoginDstu, kLevelNone, 0);
    const uint32_t status = PasswordHashChainKupyna(password, BlockData(block), key);
    if (status != kStatusSuccess) return status;
    std::memcpy(sent, BlockData(block), kSessionKeySize);
    return ProtectBlockDstu(block, key, kLevelMacAndEncryption);
  }
  StartRequest(block, TokenCommand::Login, kLevelNone, 0);
  PasswordHashChainGost(password, BlockData(block), key);
  std::memcpy(sent, BlockData(block), kSessionKeySize);
  ProtectBlockGost(block, kLevelMacAndEncryption, key);
  return kStatusSuccess;
}

// A token answers a login with a fresh session key. A reply whose key is the
// value the request carried is the request itself sent back (in the DSTU
// suite the MAC does not cover the direction byte, so it would verify): a
// device that echoes must not log anyone in.
uint32_t RefuseEchoedValue(const SecureBlock* block, const uint8_t sent[kSessionKeySize]) {
  return EqualInConstantTime(BlockData(block), sent, kSessionKeySize) ? kStatusCorruptedRequest
                                                                    : kStatusSuccess;
}

}  // namespace

uint32_t FormatTokenGost(TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  SecureBlock block;
  StartRequest(&block, TokenCommand::Format, kLevelNone, 0);
  PasswordHashChainGost(password, BlockData(&block), nullptr);
  return SendUnverified(connection, &block);
}

uint32_t FormatTokenKupyna(TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  SecureBlock block;
  StartRequest(&block, TokenCommand::FormatDstu, kLevelNone, 0);
  const uint32_t status = PasswordHashChainKupyna(password, BlockData(&block), nullptr);
  if (status != kStatusSuccess) {
    SecureWipe(&block, sizeof(block));
    return status;
  }
  return SendUnverified(connection, &block);
}

uint32_t LoginToken(TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;

  DeviceInfoRecord info;
  uint32_t status = ReadDeviceInfo(connection, &info);
  if (status != kStatusSuccess) return status;
  connection->flags = ConnectionFlags(info.flags);

  SecureBlock block;
  uint8_t key[kProtectionKeySize];
  uint8_t sent[kSessionKeySize] = {};
  status = BuildLoginRequest(connection->flags, password, &block, key, sent);
  if (status == kStatusSuccess) status = TransmitBlock(connection, &block);
  // The status comes first: a refusal is answered as the token gave it.
  if (status == kStatusSuccess) status = BlockStatus(&block);
  if (status == kStatusSuccess && block.bytes[2] == kLevelNone) status = kStatusCorruptedRequest;
  if (status == kStatusSuccess) status = VerifyBlock(connection->flags, key, &block);
  if (status == kStatusSuccess) status = RefuseEchoedValue(&block, sent);
  if (status == kStatusSuccess) {
    std::memcpy(connection->sessionKey, BlockData(&block), kSessionKeySize);
    connection->sessionOpen = 1;
  }
  SecureWipe(key, sizeof(key));
  SecureWipe(sent, sizeof(sent));
  SecureWipe(&block, sizeof(block));
  return status;
}

uint32_t LogoutToken(TokenConnection* connection) {
  SecureBlock block;
  StartRequest(&block, TokenCommand::Logout, kLevelNone, 0);
  const uint32_t status = SendUnverified(connection, &block);
  if (status != kStatusSuccess) return status;
  SecureWipe(connection->sessionKey, sizeof(connection->sessionKey));
  connection->sessionOpen = 0;
  return kStatusSuccess;
}
