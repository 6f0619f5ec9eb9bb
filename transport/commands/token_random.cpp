/*
 * Fills a buffer with random bytes by fetching samples from the token until enough have arrived.
 * ReadRandom holds the device lock and owns the block, FetchSample obtains one checked reply, and
 * ReadRandomLocked copies from it. The last sample is remembered in the connection, so repeats are
 * noticed across calls too. A failure can leave the output partly filled.
 */
#include "transport/commands/token_random.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

namespace {

// One sample: sent unprotected, its status judged first, then its
// protection. On kStatusSuccess the block holds the verified reply.
TokenStatus FetchSample(TokenConnection* connection, SecureBlock* block) {
  StartRequest(block, TokenCommand::GetRandom, kLevelNone, 0);
  TokenStatus status = TransmitBlock(connection, block);
  if (status != kStatusSuccess) return status;
  status = BlockStatus(block);
  if (status != kStatusSuccess) return status;
  // With a session open, a reply below this level is refused; without one, the level is left to
  // VerifyBlock.
  if (connection->sessionOpen && block->bytes[2] < kLevelMacAndEncryption) {
    return kStatusCorruptedRequest;
  }
  return VerifyBlock(connection->flags, connection->sessionKey, block);
}

bool RepeatsLastSample(const TokenConnection* connection, const uint8_t* sample) {
  const uint8_t length = connection->lastSampleLength;
  // A recorded length of 0 means there is nothing to compare with, so no sample counts as a
  // repeat.
  return length != 0 && std::memcmp(sample, connection->lastSample, length) == 0;
}

void RecordSample(TokenConnection* connection, const uint8_t* sample, uint32_t count) {
  connection->lastSampleLength = static_cast<uint8_t>(std::min<uint32_t>(count, kLastSampleCapacity));
  // Copies the full capacity whatever the count, so that many bytes must be readable at sample.
  // Only the first lastSampleLength of them are compared later.
  std::memcpy(connection->lastSample, sample, kLastSampleCapacity);
}

TokenStatus ReadRandomLocked(TokenConnection* connection, SecureBlock* block, uint8_t* output,
                             uint32_t length) {
  const bool repeatTest = RandomNeedsRepeatTest(connection->version);
  // The count byte is followed by at most this many bytes of the data field.
  const uint32_t countLimit = static_cast<uint32_t>(SecureBlockDataSize(connection->flags)) - 1;
  uint32_t remaining = length;
  uint32_t idle = 0;
  for (;;) {
    const TokenStatus status = FetchSample(connection, block);
    if (status != kStatusSuccess) return status;
    const uint8_t* data = BlockData(block);
    const uint8_t* sample = data + 1;
    // The count comes from the token, so it is capped to keep the copies below within the data
    // field.
    const uint32_t count = std::min<uint32_t>(data[0], countLimit);
    const bool dropped = repeatTest && RepeatsLastSample(connection, sample);
    if (!dropped) {
      RecordSample(connection, sample, count);
      // Reached with nothing remaining when the length was 0, or when a token under the repeat
      // test has sent one further sample that differs from the last. That extra sample is recorded
      // but not copied out.
      if (remaining == 0) return kStatusSuccess;
      const uint32_t taken = std::min(remaining, count);
      std::memcpy(output + (length - remaining), sample, taken);
      remaining -= taken;
      // Without the repeat test no extra sample is needed. If each sample held 16 bytes, a length
      // of 40 would take 16, 16 and 8 and stop after three, where the repeat test would fetch a
      // fourth.
      if (!repeatTest && remaining == 0) return kStatusSuccess;
      if (taken != 0) idle = 0;
    }
    if (dropped || count == 0) {
      // Bounds the loop: idle counts repeated or empty samples in a row, as any sample that yields
      // bytes resets it.
      if (++idle >= kRandomIdleSampleLimit) return kStatusInternalFailure;
    }
  }
}

}  // namespace

TokenStatus ReadRandom(TokenConnection* connection, uint8_t* output, uint32_t length) {
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  SecureBlock block;
  const TokenStatus status = ReadRandomLocked(connection, &block, output, length);
  SecureWipe(&block, sizeof(block));
  UnlockDevice(connection);
  return status;
}
