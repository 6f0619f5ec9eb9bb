// The PC/SC table bound to the system's service: winscard on Windows,
// pcsc-lite elsewhere. The two share the calls; they differ in the header and
// in the ANSI names Windows gives the calls that take reader names.
//
// pcsc-lite's DWORD is unsigned long and its handles are long: 64 bits wide on
// a 64-bit host. Windows' handles are ULONG_PTR, 32 bits wide on the 32-bit
// build. The service hands out handles that fit in 32 bits; one that does not
// is given back at once and the call fails with an internal error, so no
// 32-bit record ever holds a truncated handle.
#include "platform/pcsc.h"

#if defined(_WIN32)
#include <windows.h>
#include <winscard.h>
#define VX_SCARD_LIST_READERS SCardListReadersA
#define VX_SCARD_CONNECT SCardConnectA
#else
#include <PCSC/winscard.h>
#include <PCSC/reader.h>
#define VX_SCARD_LIST_READERS SCardListReaders
#define VX_SCARD_CONNECT SCardConnect
#endif

#include <cstdint>
#include <type_traits>

namespace {

static_assert(SCARD_SCOPE_USER == kPcscScopeUser);
static_assert(SCARD_SHARE_SHARED == kPcscShareShared);
static_assert(SCARD_PROTOCOL_T1 == kPcscProtocolT1);
static_assert(SCARD_LEAVE_CARD == kPcscLeaveCard);
static_assert(SCARD_ATTR_DEVICE_SYSTEM_NAME_A == kPcscAttrDeviceSystemName);
static_assert(static_cast<uint32_t>(SCARD_E_INSUFFICIENT_BUFFER) == kPcscInsufficientBuffer);

template <typename Native>
bool FitsIn32(Native handle) {
  if constexpr (std::is_signed_v<Native>) {
    if (handle < 0) return false;
  }
  return static_cast<uint64_t>(handle) <= UINT32_MAX;
}

PcscResult Result(LONG rv) {
  return static_cast<PcscResult>(rv);
}

PcscResult EstablishContext(uint32_t scope, uint32_t* context) {
  SCARDCONTEXT native = 0;
  LONG rv = SCardEstablishContext(scope, nullptr, nullptr, &native);
  if (rv != SCARD_S_SUCCESS) return Result(rv);
  if (!FitsIn32(native)) {
    SCardReleaseContext(native);
    return kPcscInternalError;
  }
  *context = static_cast<uint32_t>(native);
  return kPcscSuccess;
}

PcscResult ListReaders(uint32_t context, const char* groups, char* names, uint32_t* length) {
  DWORD native = *length;
  LONG rv = VX_SCARD_LIST_READERS(context, groups, names, &native);
  *length = rv == SCARD_S_SUCCESS ? static_cast<uint32_t>(native) : 0;
  return Result(rv);
}

PcscResult Connect(uint32_t context, const char* reader, uint32_t shareMode,
                   uint32_t preferredProtocols, uint32_t* card, uint32_t* activeProtocol) {
  SCARDHANDLE native = 0;
  DWORD protocol = 0;
  LONG rv = VX_SCARD_CONNECT(context, reader, shareMode, preferredProtocols, &native, &protocol);
  if (rv != SCARD_S_SUCCESS) return Result(rv);
  if (!FitsIn32(native)) {
    SCardDisconnect(native, SCARD_LEAVE_CARD);
    return kPcscInternalError;
  }
  *card = static_cast<uint32_t>(native);
  *activeProtocol = static_cast<uint32_t>(protocol);
  return kPcscSuccess;
}

PcscResult Transmit(uint32_t card, const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                    uint32_t* receiveLength) {
  // The T=1 protocol control information, as SCARD_PCI_T1 holds it.
  SCARD_IO_REQUEST t1 = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
  DWORD native = *receiveLength;
  LONG rv = SCardTransmit(card, &t1, send, sendLength, nullptr, receive, &native);
  *receiveLength = rv == SCARD_S_SUCCESS ? static_cast<uint32_t>(native) : 0;
  return Result(rv);
}

PcscResult GetAttrib(uint32_t card, uint32_t attribute, uint8_t* value, uint32_t* length) {
  DWORD native = *length;
  LONG rv = SCardGetAttrib(card, attribute, value, &native);
  *length = rv == SCARD_S_SUCCESS ? static_cast<uint32_t>(native) : 0;
  return Result(rv);
}

PcscResult Disconnect(uint32_t card, uint32_t disposition) {
  return Result(SCardDisconnect(card, disposition));
}

PcscResult ReleaseContext(uint32_t context) {
  return Result(SCardReleaseContext(context));
}

constexpr PcscApi kSystemPcsc = {
    EstablishContext, ListReaders, Connect, Transmit, GetAttrib, Disconnect, ReleaseContext,
};

}  // namespace

const PcscApi& SystemPcsc() {
  return kSystemPcsc;
}
