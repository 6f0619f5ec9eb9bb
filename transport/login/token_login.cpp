#include "transport/login/token_login.h"

#include <cstring>

#include "common/constant_time.h"
#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/channel/token_suite.h"
#include "transport/queries/device_queries.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_status.h"

namespace {

// Sends a prepared level-0 request and answers the exchange's failure or the
// reply's status. The block carried a password value: it is wiped.
TokenStatus SendUnverified(TokenConnection* connection, SecureBlock* block) {
  TokenStatus status = TransmitBlock(connection, block);
  if (status == kStatusSuccess) status = BlockStatus(block);
  SecureWipe(block, sizeof(*block));
  return status;
}

// The login request of the suite: V10000 in the data field (kept in `sent`
// too), protected at level 2 under K, which stays in key for the reply.
TokenStatus BuildLoginRequest(const TokenSuite& suite, const char* password, SecureBlock* block,
                              uint8_t key[kProtectionKeySize], uint8_t sent[kSessionKeySize]) {
  StartRequest(block, suite.login, kLevelNone, 0);
  const TokenStatus status = suite.passwordChain(password, BlockData(block), key);
  if (status != kStatusSuccess) return status;
  std::memcpy(sent, BlockData(block), kSessionKeySize);
  return suite.protect(block, kLevelMacAndEncryption, key);
}

// A token answers a login with a fresh session key. A reply whose key is the
// value the request carried is the request itself sent back (in the DSTU
// suite the MAC does not cover the direction byte, so it would verify): a
// device that echoes must not log anyone in.
TokenStatus RefuseEchoedValue(const SecureBlock* block, const uint8_t sent[kSessionKeySize]) {
  return EqualInConstantTime(BlockData(block), sent, kSessionKeySize) ? kStatusCorruptedRequest
                                                                    : kStatusSuccess;
}

// Format with the suite's chain: V10000 at level 0, the reply not verified.
TokenStatus FormatToken(const TokenSuite& suite, TokenConnection* connection,
                        const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;
  SecureBlock block;
  StartRequest(&block, suite.format, kLevelNone, 0);
  const TokenStatus status = suite.passwordChain(password, BlockData(&block), nullptr);
  if (status != kStatusSuccess) {
    SecureWipe(&block, sizeof(block));
    return status;
  }
  return SendUnverified(connection, &block);
}

}  // namespace

TokenStatus FormatTokenGost(TokenConnection* connection, const char* password) {
  return FormatToken(kGostSuite, connection, password);
}

TokenStatus FormatTokenKupyna(TokenConnection* connection, const char* password) {
  return FormatToken(kDstuSuite, connection, password);
}

TokenStatus LoginToken(TokenConnection* connection, const char* password) {
  size_t length = 0;
  if (!PasswordFits(password, &length)) return kStatusInvalidParameter;

  DeviceInfoRecord info;
  TokenStatus status = ReadDeviceInfo(connection, &info);
  if (status != kStatusSuccess) return status;
  connection->flags = ConnectionFlags(info.flags);

  const TokenSuite& suite = SuiteOf(connection->flags);
  SecureBlock block;
  uint8_t key[kProtectionKeySize];
  uint8_t sent[kSessionKeySize] = {};
  status = BuildLoginRequest(suite, password, &block, key, sent);
  if (status == kStatusSuccess) status = TransmitBlock(connection, &block);
  // The status comes first: a refusal is answered as the token gave it.
  if (status == kStatusSuccess) status = BlockStatus(&block);
  if (status == kStatusSuccess && block.bytes[2] == kLevelNone) status = kStatusCorruptedRequest;
  if (status == kStatusSuccess) status = suite.verify(key, &block);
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

TokenStatus LogoutToken(TokenConnection* connection) {
  SecureBlock block;
  StartRequest(&block, TokenCommand::Logout, kLevelNone, 0);
  const TokenStatus status = SendUnverified(connection, &block);
  if (status != kStatusSuccess) return status;
  SecureWipe(connection->sessionKey, sizeof(connection->sessionKey));
  connection->sessionOpen = 0;
  return kStatusSuccess;
}
