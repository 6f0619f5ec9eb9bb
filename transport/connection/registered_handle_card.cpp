#include "transport/connection/registered_handle_card.h"

#include <cstring>

#include "platform/local_lock.h"
#include "platform/pcsc.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/shared/registered_handle_table.h"
#include "transport/shared/shared_blocks.h"

namespace {

// The entry of a handle number, read under the table lock; false when the
// number names no entry or the table is not available.
bool ReadEntry(uint32_t number, RegisteredHandle* entry) {
  if (!IsHandleNumber(number)) return false;
  const uint32_t index = number & ~kHandleNumberBase;
  if (index >= kRegisteredHandleCount) return false;
  if (!EnsureHandleTable()) return false;
  RegisteredHandleTable& table = ProcessHandleTable();
  LocalLockHolder hold(&table.lock);
  *entry = table.entries[index];
  return true;
}

// The card's reader name, terminated after the length the service returned.
bool ReadReaderName(uint32_t card, char name[kReaderSystemNameBufferSize]) {
  uint32_t length = kReaderSystemNameCapacity;
  if (Pcsc().getAttrib(card, kPcscAttrDeviceSystemName, reinterpret_cast<uint8_t*>(name),
                       &length) != kPcscSuccess ||
      length > kReaderSystemNameCapacity) {
    return false;
  }
  name[length] = '\0';
  return true;
}

}  // namespace

uint32_t ResolveRegisteredHandle(uint32_t number, char* mutexName, uint32_t* context) {
  RegisteredHandle entry{};
  if (!ReadEntry(number, &entry) || entry.card == 0) return 0;
  char name[kReaderSystemNameBufferSize];
  if (!ReadReaderName(entry.card, name) || !IsTokenReaderName(name)) return 0;
  BuildReaderMutexName(mutexName, name);
  *context = entry.context;
  return entry.card;
}
