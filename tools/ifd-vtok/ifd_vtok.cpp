// A pcsc-lite reader driver for emulated tokens: each reader of reader.conf
// names, in DEVICENAME, the Unix socket on which token-emulator serves its
// token. One slot per reader, T=1 only; card presence, power and every APDU
// go to the emulator over the reader link.
//
// pcscd answers the reader-name attributes itself when a driver reports
// IFD_ERROR_TAG for them, as this one does for every tag it does not know.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cstring>

// The entry points keep default visibility; everything else is hidden.
#pragma GCC visibility push(default)
extern "C" {
#include <ifdhandler.h>
#include <reader.h>
}
#pragma GCC visibility pop

#include "tools/token-emulator/reader_link.h"

namespace {

struct Reader {
  explicit Reader(const char* socketPath) : link(socketPath) {}
  std::mutex lock;
  token_emulator::LinkClient link;
  std::vector<uint8_t> atr;
};

std::mutex g_readersLock;
std::map<DWORD, std::unique_ptr<Reader>> g_readers;

Reader* FindReader(DWORD lun) {
  std::lock_guard lock(g_readersLock);
  auto it = g_readers.find(lun);
  return it == g_readers.end() ? nullptr : it->second.get();
}

RESPONSECODE PutByte(PDWORD length, PUCHAR value, UCHAR byte) {
  if (*length < 1) return IFD_ERROR_INSUFFICIENT_BUFFER;
  value[0] = byte;
  *length = 1;
  return IFD_SUCCESS;
}

}  // namespace

extern "C" {

RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
  if (DeviceName == nullptr || *DeviceName == '\0') return IFD_COMMUNICATION_ERROR;
  std::lock_guard lock(g_readersLock);
  g_readers[Lun] = std::make_unique<Reader>(DeviceName);
  return IFD_SUCCESS;
}

// Readers are named by their socket only.
RESPONSECODE IFDHCreateChannel(DWORD, DWORD) { return IFD_NOT_SUPPORTED; }

RESPONSECODE IFDHCloseChannel(DWORD Lun) {
  std::lock_guard lock(g_readersLock);
  g_readers.erase(Lun);
  return IFD_SUCCESS;
}

RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
  Reader* reader = FindReader(Lun);
  if (reader == nullptr || Length == nullptr || Value == nullptr) return IFD_COMMUNICATION_ERROR;
  switch (Tag) {
    case TAG_IFD_ATR:
    case SCARD_ATTR_ATR_STRING: {
      std::lock_guard lock(reader->lock);
      if (*Length < reader->atr.size()) return IFD_ERROR_INSUFFICIENT_BUFFER;
      if (!reader->atr.empty()) std::memcpy(Value, reader->atr.data(), reader->atr.size());
      *Length = static_cast<DWORD>(reader->atr.size());
      return IFD_SUCCESS;
    }
    case TAG_IFD_SLOTS_NUMBER:
      return PutByte(Length, Value, 1);
    case TAG_IFD_SIMULTANEOUS_ACCESS:
      return PutByte(Length, Value, 16);
    case TAG_IFD_THREAD_SAFE:
      return PutByte(Length, Value, 1);
    case TAG_IFD_SLOT_THREAD_SAFE:
      return PutByte(Length, Value, 0);
    default:
      return IFD_ERROR_TAG;
  }
}

RESPONSECODE IFDHSetCapabilities(DWORD, DWORD, DWORD, PUCHAR) { return IFD_NOT_SUPPORTED; }

RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR, UCHAR, UCHAR, UCHAR) {
  if (FindReader(Lun) == nullptr) return IFD_COMMUNICATION_ERROR;
  return Protocol == SCARD_PROTOCOL_T1 ? IFD_SUCCESS : IFD_PROTOCOL_NOT_SUPPORTED;
}

RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
  Reader* reader = FindReader(Lun);
  if (reader == nullptr || AtrLength == nullptr) return IFD_COMMUNICATION_ERROR;
  std::lock_guard lock(reader->lock);
  uint8_t message;
  switch (Action) {
    case IFD_POWER_UP: message = token_emulator::kLinkPowerOn; break;
    case IFD_RESET: message = token_emulator::kLinkReset; break;
    case IFD_POWER_DOWN: message = token_emulator::kLinkPowerOff; break;
    default: return IFD_NOT_SUPPORTED;
  }
  reader->atr.clear();
  const DWORD room = *AtrLength;
  *AtrLength = 0;
  std::vector<uint8_t> reply;
  if (!reader->link.Call(message, {}, reply)) return IFD_COMMUNICATION_ERROR;
  if (Action == IFD_POWER_DOWN) return IFD_SUCCESS;
  if (reply.empty() || reply.size() > MAX_ATR_SIZE) return IFD_ERROR_POWER_ACTION;
  reader->atr = reply;
  if (Atr != nullptr && room >= reply.size()) {
    std::memcpy(Atr, reply.data(), reply.size());
    *AtrLength = static_cast<DWORD>(reply.size());
  }
  return IFD_SUCCESS;
}

// A response the token never sends is a failed exchange, not an empty one.
RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER, PUCHAR TxBuffer, DWORD TxLength, PUCHAR RxBuffer,
                               PDWORD RxLength, PSCARD_IO_HEADER RecvPci) {
  Reader* reader = FindReader(Lun);
  if (reader == nullptr || RxLength == nullptr || (TxBuffer == nullptr && TxLength > 0)) {
    return IFD_COMMUNICATION_ERROR;
  }
  const DWORD room = *RxLength;
  *RxLength = 0;
  if (TxLength > token_emulator::kLinkMaxPayload - 1) return IFD_COMMUNICATION_ERROR;
  std::vector<uint8_t> apdu(TxBuffer, TxBuffer + TxLength), reply;
  std::lock_guard lock(reader->lock);
  if (!reader->link.Call(token_emulator::kLinkTransmit, apdu, reply) || reply.empty() || reply[0] != 1) {
    return IFD_COMMUNICATION_ERROR;
  }
  const size_t length = reply.size() - 1;
  if (length > room || (length > 0 && RxBuffer == nullptr)) return IFD_COMMUNICATION_ERROR;
  if (length > 0) std::memcpy(RxBuffer, reply.data() + 1, length);
  *RxLength = static_cast<DWORD>(length);
  if (RecvPci != nullptr) {
    RecvPci->Protocol = 1;
    RecvPci->Length = 0;
  }
  return IFD_SUCCESS;
}

RESPONSECODE IFDHControl(DWORD, DWORD, PUCHAR, DWORD, PUCHAR, DWORD, LPDWORD pdwBytesReturned) {
  if (pdwBytesReturned != nullptr) *pdwBytesReturned = 0;
  return IFD_ERROR_NOT_SUPPORTED;
}

RESPONSECODE IFDHICCPresence(DWORD Lun) {
  Reader* reader = FindReader(Lun);
  if (reader == nullptr) return IFD_COMMUNICATION_ERROR;
  std::lock_guard lock(reader->lock);
  std::vector<uint8_t> reply;
  bool present = reader->link.Call(token_emulator::kLinkPresence, {}, reply) && reply.size() == 1 && reply[0] == 1;
  return present ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
}

}  // extern "C"
