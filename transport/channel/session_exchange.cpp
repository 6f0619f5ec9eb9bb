/*
 * Carries one request to the token and back under the session key, using the same block for the
 * request and the reply. ExchangeUnderSession is the core step; the busy variant repeats it from
 * an untouched copy, and ExchangeData wraps it for callers with plain buffers.
 */
#include "transport/channel/session_exchange.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/link/busy_pause.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_limits.h"
#include "transport/protocol/token_status.h"

TokenStatus ExchangeUnderSession(TokenConnection* connection, SecureBlock* block,
                                 uint8_t minimumLevel) {
  TokenStatus status =
      ProtectBlock(connection->flags, block, kLevelMacAndEncryption, connection->sessionKey);
  if (status != kStatusSuccess) return status;
  status = TransmitBlock(connection, block);
  if (status != kStatusSuccess) return status;
  // The verifier's own code is not passed on: any failure is a corrupted reply.
  const TokenStatus verified = VerifyBlock(connection->flags, connection->sessionKey, block);
  // The suite verifiers accept a block with no protection, so the level comparison is what turns
  // such a reply down. With a minimum of 0 it would pass.
  if (block->bytes[2] < minimumLevel || verified != kStatusSuccess) {
    return kStatusCorruptedRequest;
  }
  // The token's status is read last, once the reply has passed both checks.
  return BlockStatus(block);
}

TokenStatus ExchangeUnderSessionWhileBusy(TokenConnection* connection, const SecureBlock* request,
                                          SecureBlock* reply, uint8_t minimumLevel) {
  *reply = *request;
  TokenStatus status = ExchangeUnderSession(connection, reply, minimumLevel);
  // The first attempt is not counted: a limit of 3 would allow up to 4 transmissions.
  for (uint32_t repeat = 0; status == kStatusBusy && repeat < kBusyRepeatLimit; ++repeat) {
    // A kStatusBusy of the transmission itself (the reader mutex) is no busy token.
    if (reply->bytes[0] != kDirectionReply) break;
    BusyPause();
    *reply = *request;
    // Starts again from the plain request, because the previous attempt enciphered the copy and
    // then overwrote it with the reply.
    status = ExchangeUnderSession(connection, reply, minimumLevel);
  }
  return status;
}

TokenStatus ExchangeData(TokenConnection* connection, TokenCommand command, uint8_t parameter,
                         const uint8_t* sent, uint32_t sentSize, uint8_t* received,
                         uint32_t receivedSize, uint8_t minimumLevel) {
  SecureBlock block;
  StartRequest(&block, command, kLevelMacAndEncryption, parameter);
  // sentSize must fit the block's payload; it is not checked here. A size of 0 skips the copy, so
  // the pointer may then be null.
  if (sentSize != 0) std::memcpy(BlockData(&block), sent, sentSize);
  const TokenStatus status = ExchangeUnderSession(connection, &block, minimumLevel);
  // On a failure the caller's buffer is left as it was.
  if (status == kStatusSuccess && receivedSize != 0) {
    std::memcpy(received, BlockData(&block), receivedSize);
  }
  SecureWipe(&block, sizeof(block));
  return status;
}
