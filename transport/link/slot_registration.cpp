#include "transport/link/slot_registration.h"

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"
#include "transport/shared/shared_blocks.h"

TokenStatus RegisterOpen(TokenConnection* connection) {
  if (connection == nullptr || connection->serial == 0) return kStatusInternalFailure;
  if (!EnsureSharedMemory()) return kStatusInternalFailure;
  if (LockSharedBlocks() != kStatusSuccess) return kStatusBusy;

  TokenStatus status = kStatusSuccess;
  const uint32_t serial = connection->serial;
  if (!SharedBlocksMapped()) {
    status = kStatusInternalFailure;  // released meanwhile
  } else if (SessionSlot* slot = SessionSlotAt(FindSessionSlot(serial))) {
    ++slot->openConnections;
  } else if (SessionSlot* fresh = SessionSlotAt(FindSessionSlot(0))) {
    // The caches and the wrapped key keep their bytes: the loaded flags and
    // the session count say they are not valid.
    fresh->serial = serial;
    fresh->openConnections = 1;
    fresh->sessionUsers = 0;
    fresh->publicLoaded = 0;
    fresh->privateLoaded = 0;
  } else {
    status = kStatusOutOfMemory;
  }
  UnlockSharedBlocks();
  return status;
}

TokenStatus UnregisterOpen(TokenConnection* connection) {
  if (connection == nullptr || connection->serial == 0) return kStatusInternalFailure;
  if (!SharedBlocksMapped()) return kStatusInternalFailure;
  if (LockSharedBlocks() != kStatusSuccess) return kStatusBusy;

  TokenStatus status = kStatusSuccess;
  if (SessionSlot* slot = SessionSlotAt(FindSessionSlot(connection->serial))) {
    if (slot->openConnections > 0) --slot->openConnections;  // never wraps
  } else {
    status = kStatusInternalFailure;
  }
  UnlockSharedBlocks();
  return status;
}
