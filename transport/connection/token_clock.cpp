#include "transport/connection/token_clock.h"

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "transport/connection/host_clock.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_command.h"
#include "transport/protocol/version_gates.h"

namespace {

// One plain clock exchange; the reply's data stays in the block.
TokenStatus ClockExchange(TokenConnection* connection, SecureBlock* block) {
  const TokenStatus sent = TransmitBlock(connection, block);
  if (sent != kStatusSuccess) return sent;
  return BlockStatus(block);
}

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

TokenStatus GetTokenTime(TokenConnection* connection, uint32_t* time) {
  if (!HasClockAndJournal(connection->version)) return kStatusNotSupported;
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetTime, kLevelNone, 0);
  const TokenStatus status = ClockExchange(connection, &block);
  if (status == kStatusSuccess) *time = LoadLe32(BlockData(&block));
  SecureWipe(&block, sizeof(block));
  return status;
}

TokenStatus SetTokenTime(TokenConnection* connection, uint32_t time) {
  if (!HasClockAndJournal(connection->version)) return kStatusNotSupported;
  SecureBlock block;
  StartRequest(&block, TokenCommand::SetTime, kLevelNone, 0);
  StoreLe32(BlockData(&block), time);
  const TokenStatus status = ClockExchange(connection, &block);
  SecureWipe(&block, sizeof(block));
  return status;
}

TokenStatus SyncTokenClock(TokenConnection* connection) {
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  uint32_t tokenTime = 0;
  TokenStatus status = GetTokenTime(connection, &tokenTime);
  if (status == kStatusSuccess) {
    const uint32_t now = HostClockSeconds();
    if (Distance(tokenTime, now) > kClockTolerance) status = SetTokenTime(connection, now);
  }
  UnlockDevice(connection);
  return status;
}
