// Reconnect: a fresh card handle and context for the connection's token.
#include <utility>

#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/queries/device_queries.h"
#include "transport/session/session_recovery.h"

namespace {

// A bare connection on the reader whose token reports the serial number, or
// nullptr: none answers it before the first reader that cannot be
// connected, or it sits behind another reader than `connection`'s.
TokenConnection* OpenSameToken(const TokenConnection* connection) {
  for (uint32_t index = 0;; ++index) {
    TokenConnection* fresh = OpenReaderContext(index);
    if (fresh == nullptr) return nullptr;
    DeviceInfoRecord info;
    if (ReadDeviceInfo(fresh, &info) == kStatusSuccess && info.serial == connection->serial) {
      if (SameNamedMutex(fresh->readerMutex, connection->readerMutex)) return fresh;
      CloseConnection(fresh);
      return nullptr;
    }
    CloseConnection(fresh);
  }
}

}  // namespace

TokenStatus Reconnect(TokenConnection* connection) {
  if (connection == nullptr || connection->serial == 0) return kStatusNotFound;
  TokenConnection* fresh = OpenSameToken(connection);
  if (fresh == nullptr) return kStatusNotFound;
  if (LockDevice(connection) != kStatusSuccess) {
    CloseConnection(fresh);
    return kStatusBusy;
  }
  std::swap(connection->card, fresh->card);
  std::swap(connection->scardContext, fresh->scardContext);
  std::swap(connection->borrowed, fresh->borrowed);
  UnlockDevice(connection);
  // The fresh record (serial 0: in no slot) now holds the old handles.
  CloseConnection(fresh);
  return kStatusSuccess;
}
