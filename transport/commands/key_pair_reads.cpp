/*
 * Reads key pair values chunk by chunk into a caller's buffer. The public functions pick a command
 * and a size, ReadWhole or ReadPart turns them into a chunk range, and ReadChunks holds the device
 * lock while ReadChunk sends a request and JudgeReply decides what the answer means. The exchange
 * is built here from the block primitives because replies are judged by login state, which
 * ExchangeUnderSession does not look at.
 */
#include "transport/commands/key_pair_reads.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/secure_block.h"

namespace {

// Counted in chunks, not bytes, so the same range covers different bytes when the suites' payload
// sizes differ.
struct ChunkRange {
  uint32_t first;
  uint32_t count;  // 0: to the end of the value
  bool whole;      // the reply rules of a whole read
};

// The reply rules of the key reads (see the header).
TokenStatus JudgeReply(const TokenConnection* connection, SecureBlock* reply, bool whole) {
  const bool loggedIn = connection->sessionOpen != 0;
  // Tested before VerifyBlock, because the suite verifiers let an unprotected block through;
  // without this line such a reply would pass during a session.
  if (reply->bytes[2] == kLevelNone && loggedIn) return kStatusCorruptedRequest;
  const uint32_t verified = VerifyBlock(connection->flags, connection->sessionKey, reply);
  // Applies to whole reads outside a session. The same failure on a partial read, or while logged
  // in, falls through to kStatusCorruptedRequest.
  if (verified == kStatusCorruptedRequest && whole && !loggedIn) {
    return kStatusAlreadyAuthenticated;
  }
  // Folds the verifier's other failures, such as a lack of memory, into the same answer.
  if (verified != kStatusSuccess) return kStatusCorruptedRequest;
  return AsStatus(BlockStatus(reply));
}

TokenStatus ReadChunk(TokenConnection* connection, TokenCommand command, uint32_t chunk, bool whole,
                      SecureBlock* block) {
  StartRequest(block, command, kLevelMacAndEncryption, static_cast<uint8_t>(chunk));
  uint32_t status =
      ProtectBlock(connection->flags, block, kLevelMacAndEncryption, connection->sessionKey);
  if (status == kStatusSuccess) status = TransmitBlock(connection, block);
  if (status != kStatusSuccess) return AsStatus(status);
  return JudgeReply(connection, block, whole);
}

TokenStatus ReadChunks(TokenConnection* connection, TokenCommand command, uint8_t* destination,
                       uint32_t size, const ChunkRange& range) {
  // From here on there is no early return: failures leave the loop by break, so the wipe and the
  // unlock below are reached.
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  const uint32_t payload = static_cast<uint32_t>(BlockPayloadSize(connection));
  SecureBlock block;
  TokenStatus status = kStatusSuccess;
  for (uint32_t chunk = range.first; chunk * payload < size; ++chunk) {
    // Comparing the distance from first avoids a wrapping sum: first 2 with count 0xFFFFFFFF would
    // add up to 1, while the distance just runs until the loop condition ends the read.
    if (range.count != 0 && chunk - range.first == range.count) break;
    status = ReadChunk(connection, command, chunk, range.whole, &block);
    if (status != kStatusSuccess) break;
    const uint32_t offset = chunk * payload;
    // The offset counts from the start of the value, not from range.first, so even a partial read
    // needs a full-size destination. The last piece is cut to what remains: with size 80 and
    // payload 32, chunk 2 copies 16 bytes to offset 64.
    std::memcpy(destination + offset, BlockData(&block), std::min(payload, size - offset));
  }
  SecureWipe(&block, sizeof(block));
  UnlockDevice(connection);
  return status;
}

TokenStatus ReadWhole(TokenConnection* connection, TokenCommand command, uint8_t* destination,
                      uint32_t size) {
  return ReadChunks(connection, command, destination, size, {0, 0, true});
}

TokenStatus ReadPart(TokenConnection* connection, TokenCommand command, uint32_t first,
                     uint32_t count, uint8_t* destination) {
  // The chunk count, not first * payload: a large first chunk must not wrap.
  const uint32_t payload = static_cast<uint32_t>(BlockPayloadSize(connection));
  // Rounds up so that a short last chunk counts: 100 bytes at a payload of 32 give 131 / 32 = 4
  // chunks.
  const uint32_t chunks = (kParameterBlockSize + payload - 1) / payload;
  // Valid numbers run from 0 to chunks - 1. Without this test, first 0x08000000 at a payload of 32
  // would wrap to offset 0 in ReadChunks and pass its loop condition.
  if (first >= chunks) return kStatusInvalidParameter;
  return ReadChunks(connection, command, destination, kParameterBlockSize, {first, count, false});
}

}  // namespace

TokenStatus ReadSigningParameters(TokenConnection* connection,
                                  uint8_t destination[kParameterBlockSize]) {
  return ReadWhole(connection, TokenCommand::ReadSigningParameters, destination,
                   kParameterBlockSize);
}

TokenStatus ReadAgreementParameters(TokenConnection* connection,
                                    uint8_t destination[kParameterBlockSize]) {
  return ReadWhole(connection, TokenCommand::ReadAgreementParameters, destination,
                   kParameterBlockSize);
}

TokenStatus ReadSigningPublicKey(TokenConnection* connection,
                                 uint8_t destination[kSigningPublicKeySize]) {
  return ReadWhole(connection, TokenCommand::ReadSigningPublicKey, destination,
                   kSigningPublicKeySize);
}

TokenStatus ReadAgreementPublicKey(TokenConnection* connection,
                                   uint8_t destination[kAgreementPublicKeySize]) {
  return ReadWhole(connection, TokenCommand::ReadAgreementPublicKey, destination,
                   kAgreementPublicKeySize);
}

// Bytes of the destination outside the chunks read keep their old content, so a caller can
// complete a block that was partly read before.
TokenStatus ReadSigningParametersPart(TokenConnection* connection, uint32_t first, uint32_t count,
                                      uint8_t destination[kParameterBlockSize]) {
  return ReadPart(connection, TokenCommand::ReadSigningParameters, first, count, destination);
}

TokenStatus ReadAgreementParametersPart(TokenConnection* connection, uint32_t first, uint32_t count,
                                        uint8_t destination[kParameterBlockSize]) {
  return ReadPart(connection, TokenCommand::ReadAgreementParameters, first, count, destination);
}
