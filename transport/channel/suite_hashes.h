// The 32-byte hashes of both suites and the password chain built on them.
//
// H is GOST 34.311-95 with the standard table and a zero start vector in the
// GOST suite, Kupyna-256 in the DSTU suite. A password is an 8-bit string
// (code page 1251) up to its terminating zero, hashed as exactly those bytes.
// The chain is V1 = H(password), V(i+1) = H(V(i)): the token is sent V10000
// as the password value, and K = V10001 keys the login exchange.
//
// The chain is hashing only, no exchange, so it sits here with the suite's
// other primitives and the suite record (transport/channel/token_suite.h)
// can hold it; what login/ adds is the password rule and the exchanges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/protocol/token_status.h"

constexpr size_t kPasswordValueSize = 32;
constexpr uint32_t kPasswordChainLength = 10000;

// V10000 into value and, when key is not nullptr, K into key. Cannot fail.
void PasswordHashChainGost(const char* password, uint8_t value[kPasswordValueSize], uint8_t* key);

// The same with Kupyna-256: kStatusSuccess, kStatusOutOfMemory (no hash
// context) or kStatusInternalFailure (a hash step refused). On a failure
// value and key hold zeros.
TokenStatus PasswordHashChainKupyna(const char* password, uint8_t value[kPasswordValueSize],
                                    uint8_t* key);

// H of length bytes into out (which may be the data itself), in a context
// of its own that is wiped afterwards: kStatusSuccess; kStatusOutOfMemory
// (Kupyna: no context); kStatusInternalFailure (a hash step refused).
TokenStatus HashGost32(const void* data, size_t length, uint8_t out[32]);
TokenStatus HashKupyna32(const void* data, size_t length, uint8_t out[32]);
