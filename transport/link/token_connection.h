// One open connection of one process to one token.
//
// Process-local: allocated zeroed, and overwritten with zeros before it is
// freed (CloseConnection), since it holds the session key and the password.
#pragma once

#include <cstdint>

#include "platform/named_mutex.h"

constexpr uint32_t kPublicAreaCapacity = 4096;
constexpr uint32_t kPrivateAreaSize = 3072;
constexpr uint32_t kSessionKeySize = 32;
constexpr uint32_t kStoredPasswordSize = 64;
constexpr uint32_t kLastSampleCapacity = 8;

struct TokenConnection {
  uint32_t card;            // PC/SC card handle
  NamedMutex* readerMutex;  // the reader's named mutex, held around each exchange
  uint32_t serial;          // the token's serial; before set-up, the device number asked for
  uint32_t flags;           // device flags (0 for none); bit 27 = DSTU suite
  uint8_t version;          // firmware version (transport/protocol/version_gates.h)
  uint8_t sessionOpen;      // 1 while taking part in the token's login session
  // 1 when card and scardContext are the host's (a registered handle): they
  // are never disconnected or released by the plug-in.
  uint32_t borrowed;
  uint8_t sessionKey[kSessionKeySize];  // while sessionOpen is 1
  // Private copy of the public area; only the first 1,024 bytes below version 8.
  uint8_t publicArea[kPublicAreaCapacity];
  uint32_t scardContext;                   // PC/SC context handle
  uint8_t privateArea[kPrivateAreaSize];   // private copy of the private area
  uint8_t storedPassword[kStoredPasswordSize];  // zero-padded, enciphered under the session key
  uint8_t lastSampleLength;                // at most kLastSampleCapacity
  uint8_t lastSample[kLastSampleCapacity];  // the last random sample
};
