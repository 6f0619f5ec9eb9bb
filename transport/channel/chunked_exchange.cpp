/*
 * Moves a value larger than one block by running a protected exchange per chunk. ExchangeChunks
 * builds a request, lets ExchangeChunk send it with or without busy repeats, and copies the
 * reply's piece to its offset in the destination. It expects the device lock to be held;
 * ExchangeChunksLocked takes that lock once around the whole loop, so the chunks of one command
 * stay together.
 */
#include "transport/channel/chunked_exchange.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "transport/protocol/secure_block.h"
#include "transport/channel/session_exchange.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_status.h"

namespace {

TokenStatus ExchangeChunk(TokenConnection* connection, const ChunkedCommand& command,
                          SecureBlock* request, SecureBlock* reply) {
  if (command.repeatWhileBusy) {
    return ExchangeUnderSessionWhileBusy(connection, request, reply, command.minimumLevel);
  }
  *reply = *request;
  // The exchange turns its block into the reply in place, so it runs on a copy and the request
  // stays unchanged.
  return ExchangeUnderSession(connection, reply, command.minimumLevel);
}

}  // namespace

TokenStatus ExchangeChunks(TokenConnection* connection, const ChunkedCommand& command) {
  const uint32_t payload = static_cast<uint32_t>(BlockPayloadSize(connection));
  SecureBlock request;
  SecureBlock reply;
  TokenStatus status = kStatusSuccess;
  // With a payload of 32 and a size of 80, the pieces are 32, 32 and 16 bytes under chunk numbers
  // 0, 1 and 2. A size of 0 sends nothing and succeeds.
  for (uint32_t offset = 0, chunk = 0; offset < command.size; offset += payload, ++chunk) {
    const uint32_t piece = std::min(payload, command.size - offset);
    StartRequest(&request, command.command, kLevelMacAndEncryption,
                 static_cast<uint8_t>(command.parameter | chunk));
    if (command.fixedSize != 0) {
      std::memcpy(BlockData(&request), command.fixed, command.fixedSize);
    } else if (command.outgoing != nullptr) {
      std::memcpy(BlockData(&request), command.outgoing + offset, piece);
    }
    status = ExchangeChunk(connection, command, &request, &reply);
    if (status == kStatusSuccess && command.incoming != nullptr) {
      std::memcpy(command.incoming + offset, BlockData(&reply), piece);
    }
    // The work blocks held plain command data: wipe them after every chunk.
    SecureWipe(&request, sizeof(request));
    SecureWipe(&reply, sizeof(reply));
    // Checked after the wipe, so a failed chunk leaves no data in the work blocks either.
    if (status != kStatusSuccess) break;
  }
  return status;
}

TokenStatus ExchangeChunksLocked(TokenConnection* connection, const ChunkedCommand& command) {
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  const TokenStatus status = ExchangeChunks(connection, command);
  UnlockDevice(connection);
  return status;
}
