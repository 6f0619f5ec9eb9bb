#include "transport/queries/device_queries.h"

#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/link/busy_pause.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_limits.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

namespace {

// A reply checked with the session key: its failure counts only while the
// connection takes part in the session. A level-0 reply passes unchanged,
// a protected one is deciphered in place either way.
TokenStatus VerifySessionReply(TokenConnection* connection, SecureBlock* reply) {
  const TokenStatus verified = VerifyBlock(connection->flags, connection->sessionKey, reply);
  return connection->sessionOpen ? verified : kStatusSuccess;
}

// One GetInfo exchange; *again asks for another try after a pause (the
// reader mutex not obtained, or the busy bit set), *mutexTaken tells which.
TokenStatus TryReadDeviceInfo(TokenConnection* connection, DeviceInfoRecord* record, bool* again,
                              bool* mutexTaken) {
  *again = false;
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetInfo, kLevelNone, 0);
  TokenStatus status = TransmitBlock(connection, &block);
  *mutexTaken = status == kStatusBusy;
  if (status == kStatusBusy) *again = true;
  if (status == kStatusSuccess) status = BlockStatus(&block);
  if (status == kStatusSuccess) status = VerifySessionReply(connection, &block);
  if (status == kStatusSuccess) {
    *record = ParseDeviceInfo(BlockData(&block));
    if ((record->stateByte & kStateBusyBit) != 0) {
      *again = true;
      status = kStatusBusy;
    }
  }
  SecureWipe(&block, sizeof(block));
  return status;
}

}  // namespace

TokenStatus ReadDeviceInfo(TokenConnection* connection, DeviceInfoRecord* record) {
  bool again = false;
  bool mutexTaken = false;
  TokenStatus status = TryReadDeviceInfo(connection, record, &again, &mutexTaken);
  uint32_t mutexRepeats = 0;
  for (uint32_t repeat = 0; again && repeat < kBusyRepeatLimit; ++repeat) {
    if (mutexTaken && ++mutexRepeats > kMutexRepeatLimit) break;
    BusyPause();
    status = TryReadDeviceInfo(connection, record, &again, &mutexTaken);
  }
  return status;
}

int JournalSupported(const TokenConnection* connection) {
  return HasClockAndJournal(connection->version) ? 1 : 0;
}

TokenStatus ReadJournalRecord(TokenConnection* connection, uint8_t index, JournalRecord* record) {
  if (!HasClockAndJournal(connection->version)) return kStatusNotSupported;
  SecureBlock block;
  StartRequest(&block, TokenCommand::ReadJournal, kLevelNone, index);
  TokenStatus status = TransmitBlock(connection, &block);
  if (status == kStatusSuccess) status = BlockStatus(&block);
  // The journal reply is taken as it comes, unverified.
  if (status == kStatusSuccess) *record = ParseJournalRecord(BlockData(&block));
  SecureWipe(&block, sizeof(block));
  return status;
}

TokenStatus QueryDeviceStatus(TokenConnection* connection, uint8_t value) {
  if (!HasGetState(connection->version)) return kStatusNotSupported;
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetState, kLevelNone, 0);
  BlockData(&block)[0] = value;
  TokenStatus status = TransmitBlock(connection, &block);
  if (status == kStatusSuccess) status = BlockStatus(&block);
  if (status == kStatusSuccess) status = VerifySessionReply(connection, &block);
  SecureWipe(&block, sizeof(block));
  return status;
}
