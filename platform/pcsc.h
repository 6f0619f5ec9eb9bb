// The PC/SC calls of the plug-in, behind one table of function pointers.
//
// Handles are 32-bit numbers, as the host hands them over and as the records
// that keep them store them. Results are the PC/SC codes (0 = success,
// 0x801000xx = SCARD_E_* / SCARD_F_*). Every call reaches the service through
// the bound table, so tests can put an in-process reader set behind it.
#pragma once

#include <cstdint>

using PcscResult = uint32_t;

constexpr PcscResult kPcscSuccess = 0;
constexpr PcscResult kPcscInternalError = 0x80100001;      // SCARD_F_INTERNAL_ERROR
constexpr PcscResult kPcscInvalidHandle = 0x80100003;      // SCARD_E_INVALID_HANDLE
constexpr PcscResult kPcscInvalidParameter = 0x80100004;   // SCARD_E_INVALID_PARAMETER
constexpr PcscResult kPcscNoMemory = 0x80100006;           // SCARD_E_NO_MEMORY
constexpr PcscResult kPcscInsufficientBuffer = 0x80100008; // SCARD_E_INSUFFICIENT_BUFFER
constexpr PcscResult kPcscUnknownReader = 0x80100009;      // SCARD_E_UNKNOWN_READER
constexpr PcscResult kPcscNoSmartcard = 0x8010000C;        // SCARD_E_NO_SMARTCARD
constexpr PcscResult kPcscNotTransacted = 0x80100016;      // SCARD_E_NOT_TRANSACTED
constexpr PcscResult kPcscNoService = 0x8010001D;          // SCARD_E_NO_SERVICE
constexpr PcscResult kPcscNoReaders = 0x8010002E;          // SCARD_E_NO_READERS_AVAILABLE
constexpr PcscResult kPcscRemovedCard = 0x80100069;        // SCARD_W_REMOVED_CARD

// Argument values; the same numbers on Windows and pcsc-lite.
constexpr uint32_t kPcscScopeUser = 0;
constexpr uint32_t kPcscShareShared = 2;
constexpr uint32_t kPcscProtocolT1 = 2;
constexpr uint32_t kPcscLeaveCard = 0;
constexpr uint32_t kPcscAttrDeviceSystemName = 0x7FFF0004;  // ..._SYSTEM_NAME_A

// The group that lists every reader, for listReaders.
constexpr const char kPcscAllReaders[] = "SCard$AllReaders";

struct PcscApi {
  PcscResult (*establishContext)(uint32_t scope, uint32_t* context);
  // names: a multi-string of *length characters (terminators included); on
  // return *length is the number of characters written. A list that does not
  // fit fails with kPcscInsufficientBuffer.
  PcscResult (*listReaders)(uint32_t context, const char* groups, char* names, uint32_t* length);
  PcscResult (*connect)(uint32_t context, const char* reader, uint32_t shareMode,
                        uint32_t preferredProtocols, uint32_t* card, uint32_t* activeProtocol);
  // One command APDU out, its response in; always over T=1, with no receive
  // protocol information. receive may be the same buffer as send. On entry
  // *receiveLength is the receive buffer's size, on return the response's.
  PcscResult (*transmit)(uint32_t card, const uint8_t* send, uint32_t sendLength,
                         uint8_t* receive, uint32_t* receiveLength);
  // On entry *length is the buffer's size, on return the value's.
  PcscResult (*getAttrib)(uint32_t card, uint32_t attribute, uint8_t* value, uint32_t* length);
  PcscResult (*disconnect)(uint32_t card, uint32_t disposition);
  PcscResult (*releaseContext)(uint32_t context);
};

// The table every PC/SC call of the plug-in goes through.
const PcscApi& Pcsc();

// The binding to the system's PC/SC service (winscard or pcsc-lite).
const PcscApi& SystemPcsc();

// Binds another table (the caller keeps it alive while bound); nullptr binds
// the system's again. Meant for tests: bind before the calls that use it.
void BindPcsc(const PcscApi* api);
