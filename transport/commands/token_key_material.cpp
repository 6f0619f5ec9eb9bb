/*
 * Loads substitution tables into the token and reads 64 bytes of key material back, both as
 * chunked commands. The write takes the device lock itself, so its body uses the plain
 * ExchangeChunks; the read leaves locking to ExchangeChunksLocked.
 */
#include "transport/commands/token_key_material.h"

#include "transport/channel/chunked_exchange.h"
#include "transport/channel/token_suite.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/device_lock.h"
#include "transport/protocol/token_status.h"

namespace {

constexpr uint8_t kFirstDkeSelector = 1;
constexpr uint8_t kLastDkeSelector = 3;
constexpr uint8_t kDkeSelectorShift = 3;  // selector * 8 + chunk number

TokenStatus WriteDkeLocked(TokenConnection* connection, uint8_t selector, const uint8_t* table) {
  // Tested before the suite, so a bad selector is refused even on a connection where nothing would
  // be sent.
  if (selector < kFirstDkeSelector || selector > kLastDkeSelector) {
    return kStatusInvalidParameter;
  }
  if (!SuiteOf(connection->flags).takesDke) return kStatusSuccess;
  ChunkedCommand command = {};
  command.command = TokenCommand::SetDke;
  // The shift leaves the low three bits clear for the chunk number: selector 3 gives 24, and its
  // two chunks go out as 24 and 25.
  command.parameter = static_cast<uint8_t>(selector << kDkeSelectorShift);
  command.minimumLevel = kLevelMac;
  command.outgoing = table;
  command.size = kTokenDkeSize;
  return ExchangeChunks(connection, command);
}

}  // namespace

TokenStatus WriteTokenDke(TokenConnection* connection, uint8_t selector,
                          const uint8_t table[kTokenDkeSize]) {
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  const TokenStatus status = WriteDkeLocked(connection, selector, table);
  UnlockDevice(connection);
  return status;
}

TokenStatus ReadSealed64(TokenConnection* connection, uint8_t output[kSealedMaterialSize]) {
  ChunkedCommand command = {};
  command.command = TokenCommand::ReadKeyMaterial;
  // Stricter than the table write, as the reply itself carries the material. The parameter stays 0
  // from the initialiser.
  command.minimumLevel = kLevelMacAndEncryption;
  command.incoming = output;
  command.size = kSealedMaterialSize;
  return ExchangeChunksLocked(connection, command);
}
