#include "transport/connection/open_connection.h"

#include "platform/pcsc.h"
#include "transport/cache/memory_cache.h"
#include "transport/connection/registered_handle_card.h"
#include "transport/connection/token_clock.h"
#include "transport/link/connection_memory.h"
#include "transport/link/device_lock.h"
#include "transport/link/registered_handles.h"
#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/device_info.h"
#include "transport/queries/device_queries.h"

namespace {

// Undoes InitConnection's hold on the reader mutex after a failure.
TokenStatus FailSetUp(TokenConnection* connection, uint32_t* stop, uint32_t stopValue,
                      TokenStatus status) {
  CloseNamedMutex(connection->readerMutex);
  connection->readerMutex = nullptr;
  *stop = stopValue;
  return status;
}

// The card of the next try: the registered handle's, or the next token
// reader's (index counts the readers tried).
uint32_t NextCard(uint32_t number, bool isHandle, uint32_t index, uint32_t* context,
                  char* mutexName) {
  if (isHandle) return ResolveRegisteredHandle(number, mutexName, context);
  return ConnectReader(index, context, mutexName);
}

}  // namespace

TokenStatus InitConnection(uint32_t card, uint32_t context, uint32_t* stop,
                           TokenConnection* connection, const char* mutexName,
                           bool matchSerial) {
  connection->card = card;
  connection->scardContext = context;
  connection->readerMutex = CreateReaderMutex(mutexName);
  connection->sessionOpen = 0;

  DeviceInfoRecord info{};
  const TokenStatus read = ReadDeviceInfo(connection, &info);
  if (read != kStatusSuccess) return FailSetUp(connection, stop, 0, read);
  connection->version = info.version;
  if (matchSerial) {
    if (connection->serial != info.serial) return FailSetUp(connection, stop, 0, kStatusNotFound);
  } else {
    connection->serial = info.serial;
  }
  connection->flags = ConnectionFlags(info.flags);

  const TokenStatus attached = RegisterOpen(connection);
  if (attached != kStatusSuccess) return FailSetUp(connection, stop, 1, attached);
  const TokenStatus loaded = LoadArea(connection, kPublicArea);
  if (loaded != kStatusSuccess) {
    UnregisterOpen(connection);
    return FailSetUp(connection, stop, 1, loaded);
  }
  SyncTokenClock(connection);  // a clock left as it is does not stop the set-up
  return kStatusSuccess;
}

TokenConnection* OpenConnection(uint32_t number) {
  TokenConnection* connection = AllocateConnection();
  if (connection == nullptr) return nullptr;
  const bool isHandle = IsHandleNumber(number);
  // Set before set-up: no failure on the handle path can give the host's
  // handles away.
  connection->borrowed = isHandle ? 1 : 0;
  for (uint32_t index = 0;; ++index) {
    // Each try starts from the number searched for: a token that reported
    // another serial leaves nothing behind.
    connection->serial = number;
    connection->version = 0;
    connection->flags = 0;
    uint32_t context = 0;
    char mutexName[kReaderMutexNameSize];
    const uint32_t card = NextCard(number, isHandle, index, &context, mutexName);
    if (card == 0) break;
    uint32_t stop = 0;
    if (InitConnection(card, context, &stop, connection, mutexName, !isHandle) == kStatusSuccess)
      return connection;
    if (isHandle) break;
    Pcsc().disconnect(card, kPcscLeaveCard);
    Pcsc().releaseContext(context);
    if (stop != 0) break;
  }
  // Wiped and freed without CloseConnection: the record is attached to no
  // slot, and its serial may be another connection's.
  FreeConnection(connection);
  return nullptr;
}

TokenStatus OpenConnectionById(uint32_t number, TokenConnection** connection) {
  *connection = OpenConnection(number);
  return *connection != nullptr ? kStatusSuccess : kStatusNotFound;
}
