// The answers of the transport. A reply's status byte is read as one of these,
// and the plug-in reports its own failures with the same values, so a caller
// handles a refusal by the token and a local failure in one place.
#pragma once

#include <cstdint>

enum TokenStatus : uint32_t {
  kStatusSuccess = 0,
  kStatusNotFound = 1,
  kStatusSendFailed = 2,
  kStatusOutOfMemory = 4,  // also: a table is full
  kStatusInvalidParameter = 8,
  kStatusInvalidRequest = 20,  // also: a command that the token version lacks
  kStatusNotAuthenticated = 21,
  // Also: a protected reply to a connection that does not share the token's session.
  kStatusAlreadyAuthenticated = 22,
  kStatusWrongPassword = 23,
  kStatusBusy = 24,  // also: a lock not acquired in time
  kStatusKeyAbsent = 26,
  kStatusKeyNotExportable = 27,  // also: no stored value
  kStatusAddressOutOfRange = 28,
  kStatusInvalidChecksum = 29,  // an unwrap whose check value differs
  kStatusPageNotErased = 30,     // a page written before its sector was erased
  kStatusEraseFailed = 31,
  kStatusWriteFailed = 32,
  kStatusUnsupportedParameters = 34,  // domain parameters the token cannot use
  kStatusNoMoreJournalRecords = 37,
  kStatusCorruptedRequest = 40,  // also: a failed protection check
  kStatusNotSupported = 99,      // not supported by this token version
  kStatusInternalFailure = 100,
};

// A code of the shared numbering as it came from the token or a lower layer.
constexpr TokenStatus AsStatus(uint32_t code) { return static_cast<TokenStatus>(code); }
