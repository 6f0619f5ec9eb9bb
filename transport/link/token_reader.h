// The token readers among the PC/SC readers of the machine, and the bare
// connections opened on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// A token's reader is one whose name starts with this prefix.
inline constexpr char kTokenReaderPrefix[] = "ZVT V.Tok Nerit-1C";
constexpr size_t kTokenReaderPrefixLength = sizeof(kTokenReaderPrefix) - 1;
static_assert(kTokenReaderPrefixLength == 18);

// The reader mutex's name: the mutex prefix followed by the reader name after
// the token-reader prefix, built in a buffer of this size. Longer reader names
// would not fit and are not taken for token readers.
constexpr size_t kReaderMutexNameSize = 288;
constexpr size_t kMaxTokenReaderNameLength = 280;

// The reader list is read into a buffer of this many characters; a longer
// list fails, and no reader is found.
constexpr uint32_t kReaderListSize = 2048;

// True for a name with the token-reader prefix that fits the mutex name.
bool IsTokenReaderName(const char* name);

// Writes the reader mutex's name for a token reader's name into destination
// (kReaderMutexNameSize bytes) and answers destination. A name that is not a
// token reader's gives an empty string.
char* BuildReaderMutexName(char* destination, const char* readerName);

// Establishes a PC/SC context, finds the token reader of the given index
// (counting from 0, in list order, other readers skipped), builds its mutex
// name and connects to it, shared, over T=1. Answers the card handle, the
// caller then owning it and the context; or 0 with nothing left open, when
// there is no such reader or it cannot be connected.
uint32_t ConnectReader(uint32_t index, uint32_t* context, char* mutexName);

// A bare connection on the token reader of that index (no set-up: serial,
// flags and version are 0), or nullptr.
TokenConnection* OpenReaderContext(uint32_t index);

// Detaches the connection from its session slot, disconnects the card and
// releases the context unless they are borrowed, closes the reader mutex,
// wipes every byte of the record and frees it. Accepts nullptr. Answers
// kStatusSuccess.
TokenStatus CloseConnection(TokenConnection* connection);

// Asks the token in the token reader of that index for its serial number.
// kStatusSuccess with the serial; kStatusNotFound when there is no such
// reader or it cannot be connected; otherwise the failed exchange's status
// or the reply's status.
TokenStatus ProbeReaderSerial(uint32_t index, uint32_t* serial);
