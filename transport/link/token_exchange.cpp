#include "transport/link/token_exchange.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "platform/pcsc.h"
#include "transport/link/device_lock.h"
#include "transport/protocol/token_status.h"

static_assert(kApduBufferSize >= kBlockApduHeaderSize + kDstuBlockSize + 1);

TokenStatus TransmitBlock(TokenConnection* connection, SecureBlock* block) {
  const size_t size = SecureBlockSize(connection->flags);
  const size_t carried = size - 1;  // the direction byte stays behind
  uint8_t apdu[kApduBufferSize] = {};
  apdu[0] = kBlockApduClass;
  apdu[1] = kBlockApduInstruction;
  apdu[4] = static_cast<uint8_t>(carried);

  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  std::memcpy(apdu + kBlockApduHeaderSize, block->bytes + 1, carried);
  apdu[kBlockApduHeaderSize + carried] = static_cast<uint8_t>(size + 2);
  uint32_t received = sizeof(apdu);
  const PcscResult rv = Pcsc().transmit(connection->card, apdu,
                                        static_cast<uint32_t>(kBlockApduHeaderSize + carried + 1),
                                        apdu, &received);
  UnlockDevice(connection);

  // A response too short to hold the reply block would leave the request's
  // own bytes in its place: that is no reply.
  TokenStatus status = kStatusSendFailed;
  if (rv == kPcscSuccess && received >= carried) {
    std::memcpy(block->bytes + 1, apdu, carried);
    block->bytes[0] = kDirectionReply;
    status = kStatusSuccess;
  }
  SecureWipe(apdu, sizeof(apdu));
  return status;
}

size_t BlockPayloadSize(const TokenConnection* connection) {
  return SecureBlockDataSize(connection->flags);
}
