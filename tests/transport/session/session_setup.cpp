/*
 * Builds a registered token connection for the session tests and lets them inspect the shared slot
 * behind it. The slot is found by serial number, so a test can look at a session that other
 * processes opened.
 */
#include "tests/transport/session/session_setup.h"

#include <cstring>

#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"
#include "transport/shared/shared_blocks.h"

namespace session_test {

TokenConnection* SetUpConnection(uint32_t index) {
  TokenConnection* connection = OpenReaderContext(index);
  if (connection == nullptr) return nullptr;
  DeviceInfoRecord info;
  if (ReadDeviceInfo(connection, &info) != kStatusSuccess) {
    CloseConnection(connection);
    return nullptr;
  }
  // Filled in before RegisterOpen, which gets nothing but the connection to work from.
  connection->serial = info.serial;
  connection->flags = ConnectionFlags(info.flags);
  connection->version = info.version;
  if (RegisterOpen(connection) != kStatusSuccess) {
    connection->serial = 0;
    CloseConnection(connection);
    return nullptr;
  }
  return connection;
}

bool ReadSessionSlot(uint32_t serial, SessionSlot* copy) {
  if (!EnsureSharedMemory() || LockSharedBlocks() != kStatusSuccess) return false;
  const SessionSlot* slot = SessionSlotAt(FindSessionSlot(serial));
  // Copied while the lock is held, so the caller can compare fields at leisure; without a slot,
  // the caller's copy stays untouched.
  if (slot != nullptr) std::memcpy(copy, slot, sizeof(*copy));
  UnlockSharedBlocks();
  return slot != nullptr;
}

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace session_test
