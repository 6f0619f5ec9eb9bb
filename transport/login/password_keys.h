// The values the plug-in derives from a password; the password itself never
// reaches the token.
//
// The password is an 8-bit string (code page 1251) up to its terminating zero
// and is hashed as exactly those bytes. H is the suite's 32-byte hash:
// GOST 34.311-95 with the standard table and a zero start vector, or
// Kupyna-256. The chain is V1 = H(password), V(i+1) = H(V(i)); the password
// value sent to the token is V10000 and the login key is K = V10001.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPasswordValueSize = 32;
constexpr uint32_t kPasswordChainLength = 10000;

// The longest password a connection can keep (its storedPassword field).
// Operations that send a password value or keep the password refuse longer
// ones with 8 before anything is sent or written.
constexpr size_t kMaxPasswordLength = 64;

// True for a password that fits; its length (without the terminator) in
// *length. A missing password does not fit.
bool PasswordFits(const char* password, size_t* length);

// V10000 into value and, when key is not nullptr, K into key. Cannot fail.
void PasswordHashChainGost(const char* password, uint8_t value[kPasswordValueSize], uint8_t* key);

// The same with Kupyna-256: 0, 4 (no memory for the hash context) or 100 (a
// hash step refused). On a failure value and key hold zeros.
uint32_t PasswordHashChainKupyna(const char* password, uint8_t value[kPasswordValueSize],
                                 uint8_t* key);

// H of length bytes into out (which may be the data itself), in a context
// of its own that is wiped afterwards: 0; 4 (Kupyna: no memory for the
// context); 100 (a hash step refused).
uint32_t HashGost32(const void* data, size_t length, uint8_t out[32]);
uint32_t HashKupyna32(const void* data, size_t length, uint8_t out[32]);
