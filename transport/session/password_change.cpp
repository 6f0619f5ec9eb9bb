#include "transport/session/password_change.h"

#include "common/secure_wipe.h"
#include "transport/cache/cache_locks.h"
#include "transport/channel/token_suite.h"
#include "transport/link/token_exchange.h"
#include "transport/login/password_keys.h"
#include "transport/login/stored_password.h"
#include "transport/protocol/secure_block.h"
#include "transport/session/session_keys.h"
#include "transport/shared/shared_blocks.h"

namespace {

TokenStatus SendChange(TokenConnection* connection, const char* newPassword) {
  const TokenSuite& suite = SuiteOf(connection->flags);
  SecureBlock block;
  StartRequest(&block, suite.changePassword, kLevelNone, 0);
  TokenStatus status = suite.passwordChain(newPassword, BlockData(&block), nullptr);
  if (status == kStatusSuccess) {
    status = suite.protect(&block, kLevelMacAndEncryption, connection->sessionKey);
  }
  if (status == kStatusSuccess) status = TransmitBlock(connection, &block);
  // A refusal is answered as it came, before the reply is looked at.
  if (status == kStatusSuccess) status = BlockStatus(&block);
  if (status == kStatusSuccess && block.bytes[2] == kLevelNone) status = kStatusCorruptedRequest;
  if (status == kStatusSuccess) status = suite.verify(connection->sessionKey, &block);
  SecureWipe(&block, sizeof(block));
  return status;
}

// The session key wrapped again, under the new password.
TokenStatus Reescrow(TokenConnection* connection, CacheLocks* locks, const char* newPassword) {
  const TokenStatus status = locks->TakeGlobal();
  if (status != kStatusSuccess) return status;
  SessionSlot* slot = SessionSlotAt(FindSessionSlot(connection->serial));
  if (slot == nullptr) return kStatusInternalFailure;
  return EscrowSessionKey(slot, newPassword, connection);
}

}  // namespace

TokenStatus ChangeTokenPassword(TokenConnection* connection, const char* newPassword) {
  size_t length = 0;
  if (connection == nullptr || !PasswordFits(newPassword, &length)) return kStatusInvalidParameter;
  CacheLocks locks(connection);
  if (locks.TakeReader() != kStatusSuccess) return kStatusBusy;
  const TokenStatus status = SendChange(connection, newPassword);
  if (status != kStatusSuccess) return status;
  const TokenStatus escrowed = Reescrow(connection, &locks, newPassword);
  locks.ReleaseGlobal();
  // The token holds the new password now, whatever became of the escrow.
  const TokenStatus stored = StorePassword(newPassword, connection);
  return stored != kStatusSuccess ? stored : escrowed;
}
