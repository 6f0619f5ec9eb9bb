// The outer wrappers of the parameter files, used while the host's file
// protection is on, and the plain-or-wrapped reads and writes built on them.
//
// Protected file: the plain form encrypted in place by HostProtect under
// DefaultDKE, the zero start vector and the protection string, then the
// 8-byte IV, word A and word B (plain size + 16 bytes). Enveloped file: the
// host's envelope of the plain form under the protection string.
#pragma once

#include <cstdint>

#include "containers/files/host_crypto.h"

// The start vector of every hash and protection: 32 zero bytes.
extern const uint8_t kZeroStartVector[kHostStartVectorSize];

// The trailer that follows protected data: the 8-byte IV, u32 word A, u32
// word B (16 bytes).
inline constexpr uint32_t kProtectionTrailerSize = kHostIvSize + 8;

// HostProtect of the first length bytes of form, in place, under DefaultDKE
// and the zero start vector, with exactly one of protection and key; the
// trailer is stored behind them.
bool ProtectWithTrailer(HostCrypto* host, uint8_t* form, uint32_t length, const char* protection,
                        const uint8_t* key);

// HostUnprotect of the first length bytes of form, in place, with the
// trailer behind them; true when the host finds them intact.
bool UnprotectWithTrailer(HostCrypto* host, uint8_t* form, uint32_t length, const char* protection,
                          const uint8_t* key);

// HostQuery with the capability-query records: true when the host offers it.
bool HostOffers(HostCrypto* host, uint32_t capability);

// The host's protection string when file protection is on (capability 12
// offered and the string present and not empty), else nullptr.
const char* ProtectionIfOn(HostCrypto* host);

// Which outer wrapper a form takes when protection is on.
enum FileWrapper { kProtectedWrapper, kEnvelopedWrapper };

// The plain form of size bytes into buffer; when that fails and protection
// is on, the wrapped form. The buffer may hold part of a refused file.
bool ReadPlainOrWrapped(HostCrypto* host, FileWrapper wrapper, const char* path, uint8_t* buffer, uint32_t size);

// The wrapped form when protection is on, else the plain form.
bool WritePlainOrWrapped(HostCrypto* host, FileWrapper wrapper, const char* path, const uint8_t* data,
                         uint32_t size);

// Opens an envelope under the protection string (needs capability 23).
bool OpenProtectionEnvelope(HostCrypto* host, const char* protection, uint8_t* envelope, uint32_t size,
                            const uint8_t** data, uint32_t* dataLength);
