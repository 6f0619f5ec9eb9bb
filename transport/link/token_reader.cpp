#include "transport/link/token_reader.h"

#include <cstring>

#include "common/byte_order.h"
#include "platform/pcsc.h"
#include "transport/link/connection_memory.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/device_lock.h"
#include "transport/link/slot_registration.h"
#include "transport/shared/shared_blocks.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/token_status.h"

static_assert(sizeof(kReaderMutexPrefix) - 1 + kMaxTokenReaderNameLength -
                  kTokenReaderPrefixLength + 1 == kReaderMutexNameSize,
              "the longest token reader name fills the mutex-name buffer exactly");

bool IsTokenReaderName(const char* name) {
  return std::strncmp(name, kTokenReaderPrefix, kTokenReaderPrefixLength) == 0 &&
         std::strlen(name) <= kMaxTokenReaderNameLength;
}

char* BuildReaderMutexName(char* destination, const char* readerName) {
  destination[0] = '\0';
  if (!IsTokenReaderName(readerName)) return destination;
  std::strcpy(destination, kReaderMutexPrefix);
  std::strcat(destination, readerName + kTokenReaderPrefixLength);
  return destination;
}

namespace {

// The name of the token reader of that index in a multi-string of length
// characters, or nullptr.
const char* FindTokenReader(const char* names, uint32_t length, uint32_t index) {
  uint32_t offset = 0;
  while (offset < length && names[offset] != '\0') {
    const char* name = names + offset;
    if (IsTokenReaderName(name)) {
      if (index == 0) return name;
      --index;
    }
    offset += static_cast<uint32_t>(std::strlen(name)) + 1;
  }
  return nullptr;
}

}  // namespace

uint32_t ConnectReader(uint32_t index, uint32_t* context, char* mutexName) {
  const PcscApi& pcsc = Pcsc();
  *context = 0;
  uint32_t opened = 0;
  if (pcsc.establishContext(kPcscScopeUser, &opened) != kPcscSuccess) return 0;

  // One character more than the list may take, so that a list the service
  // left unterminated still ends.
  char names[kReaderListSize + 1];
  uint32_t length = kReaderListSize;
  uint32_t card = 0;
  if (pcsc.listReaders(opened, kPcscAllReaders, names, &length) == kPcscSuccess &&
      length != 0 && length <= kReaderListSize) {
    names[length] = '\0';
    if (const char* reader = FindTokenReader(names, length, index)) {
      BuildReaderMutexName(mutexName, reader);
      uint32_t protocol = 0;
      if (pcsc.connect(opened, reader, kPcscShareShared, kPcscProtocolT1, &card, &protocol) !=
          kPcscSuccess) {
        card = 0;
      }
    }
  }
  if (card == 0) {
    pcsc.releaseContext(opened);
    return 0;
  }
  *context = opened;
  return card;
}

TokenConnection* OpenReaderContext(uint32_t index) {
  uint32_t context = 0;
  char mutexName[kReaderMutexNameSize];
  const uint32_t card = ConnectReader(index, &context, mutexName);
  if (card == 0) return nullptr;
  TokenConnection* connection = AllocateConnection();
  if (connection == nullptr) {
    Pcsc().disconnect(card, kPcscLeaveCard);
    Pcsc().releaseContext(context);
    return nullptr;
  }
  connection->card = card;
  connection->scardContext = context;
  connection->readerMutex = CreateReaderMutex(mutexName);
  connection->sessionOpen = 0;
  return connection;
}

TokenStatus CloseConnection(TokenConnection* connection) {
  if (connection == nullptr) return kStatusSuccess;
  // A record that was never set up (serial 0) is in no session slot.
  if (connection->serial != 0) UnregisterOpen(connection);
  if (!connection->borrowed) {
    Pcsc().disconnect(connection->card, kPcscLeaveCard);
    Pcsc().releaseContext(connection->scardContext);
  }
  CloseNamedMutex(connection->readerMutex);
  FreeConnection(connection);
  return kStatusSuccess;
}

TokenStatus ProbeReaderSerial(uint32_t index, uint32_t* serial) {
  TokenConnection* connection = OpenReaderContext(index);
  if (connection == nullptr) return kStatusNotFound;
  // The record's flags are 0: the request has the GOST size whatever the
  // token's suite, and every token answers it.
  SecureBlock block;
  StartRequest(&block, TokenCommand::GetInfo, kLevelNone, 0);
  const TokenStatus sent = TransmitBlock(connection, &block);
  CloseConnection(connection);
  if (sent != kStatusSuccess) return sent;
  if (BlockStatus(&block) != kStatusSuccess) return BlockStatus(&block);
  *serial = LoadLe32(BlockData(&block));
  return kStatusSuccess;
}
