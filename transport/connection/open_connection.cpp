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
  TokenStatus loaded = kStatusInternalFailure;
  try {
    loaded = LoadArea(connection, kPublicArea);
  } catch (...) {  // the slot's count is given back before the caller cleans up
    UnregisterOpen(connection);
    throw;
  }
  if (loaded != kStatusSuccess) {
    UnregisterOpen(connection);
    return FailSetUp(connection, stop, 1, loaded);
  }
  SyncTokenClock(connection);  // a clock left as it is does not stop the set-up
  return kStatusSuccess;
}

namespace {

// One try of OpenConnection on the next card. An exception out of the
// set-up (memory running out below it) leaves nothing open: the card and
// context of the try, the reader mutex; the caller frees the record.
TokenStatus TryCard(uint32_t number, bool isHandle, uint32_t index, TokenConnection* connection,
                    bool* last) {
  uint32_t context = 0;
  char mutexName[kReaderMutexNameSize];
  const uint32_t card = NextCard(number, isHandle, index, &context, mutexName);
  if (card == 0) {
    *last = true;
    return kStatusNotFound;
  }
  uint32_t stop = 0;
  TokenStatus status = kStatusInternalFailure;
  try {
    status = InitConnection(card, context, &stop, connection, mutexName, !isHandle);
  } catch (...) {
    CloseNamedMutex(connection->readerMutex);
    connection->readerMutex = nullptr;
    stop = 1;
  }
  if (status == kStatusSuccess) return status;
  *last = isHandle || stop != 0;
  if (!isHandle) {
    Pcsc().disconnect(card, kPcscLeaveCard);
    Pcsc().releaseContext(context);
  }
  return status;
}

}  // namespace

TokenConnection* OpenConnection(uint32_t number) {
  TokenConnection* connection = AllocateConnection();
  if (connection == nullptr) return nullptr;
  const bool isHandle = IsHandleNumber(number);
  // Set before set-up: no failure on the handle path can give the host's
  // handles away.
  connection->borrowed = isHandle ? 1 : 0;
  try {
    for (uint32_t index = 0;; ++index) {
      // Each try starts from the number searched for: a token that reported
      // another serial leaves nothing behind.
      connection->serial = number;
      connection->version = 0;
      connection->flags = 0;
      bool last = false;
      if (TryCard(number, isHandle, index, connection, &last) == kStatusSuccess) return connection;
      if (last) break;
    }
  } catch (...) {  // out of memory in the reader walk: no connection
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
