#include "transport/link/device_lock.h"

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"
#include "transport/shared/shared_blocks.h"

NamedMutex* CreateReaderMutex(const char* name) {
  if (name == nullptr) return nullptr;
  return OpenNamedMutex(name);
}

TokenStatus LockDevice(TokenConnection* connection) {
  if (connection == nullptr) return kStatusBusy;
  return TakeNamedMutex(connection->readerMutex) ? kStatusSuccess : kStatusBusy;
}

TokenStatus UnlockDevice(TokenConnection* connection) {
  if (connection != nullptr) ReleaseNamedMutex(connection->readerMutex);
  return kStatusSuccess;
}
