// The host's cryptographic services, through which the parameter files are
// hashed, protected, enveloped and checksummed. The host supplies the object
// (CSPParameters::SetCryptoLibrary) and keeps it alive while it is used;
// this library never releases it.
//
// Operations answer 0 for success and nonzero for failure unless stated.
// Each call that takes a protection string and a key passes exactly one of
// them (the other is nullptr): file wrappers pass the host's protection
// string, the inner forms pass one of the keys in containers/settings.h.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

// Codes of HostQuery: the capabilities the parameter files ask about.
enum HostCapability : uint32_t {
  kHostCapabilityFileProtection = 12,
  kHostCapabilityDigests = 16,
  kHostCapabilityEnvelopes = 23,
  kHostCapabilityParameterBlobs = 24,
};

// Sizes the host works in.
inline constexpr uint32_t kHostHashSize = 32;
inline constexpr uint32_t kHostStartVectorSize = 32;
inline constexpr uint32_t kHostKeySize = 32;
inline constexpr uint32_t kHostIvSize = 8;
// Added to ceil(n / 32) * 32 for the envelope of n bytes.
inline constexpr uint32_t kHostEnvelopeOverhead = 65;

class HostCrypto {
 public:
  // curve: all zero; point: all zero but nBits = a HostCapability; the last
  // two arguments 0. Answers 0 when the host offers the capability.
  virtual int HostQuery(const CurveParameters* curve, const CurveBasePoint* point, uint32_t reserved1,
                        uint32_t reserved2) = 0;
  // The host's protection string, or nullptr. Answers a text, not a status.
  virtual const char* HostProtectionString() = 0;
  // Encrypts length bytes in place; fills wordB, the 8-byte iv (zeros on
  // entry) and wordA, all three of which HostUnprotect needs back.
  virtual int HostProtect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                          uint32_t* wordB, uint8_t* iv, uint32_t* wordA, const char* protectionString,
                          const uint8_t* key) = 0;
  // Decrypts in place; 0 only when the data is restored and found intact.
  virtual int HostUnprotect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                            uint32_t* wordB, const uint8_t* iv, uint32_t wordA, const char* protectionString,
                            const uint8_t* key) = 0;
  // The 32-byte hash under a GOST table and a 32-byte start vector.
  virtual int HostHash(const uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                       uint8_t* hash) = 0;
  // 0 only when the hash equals expected.
  virtual int HostVerifyHash(const uint8_t* data, uint32_t length, const uint8_t* dke,
                             const uint8_t* startVector, const uint8_t* expected) = 0;
  // The digest of digestSize (32) bytes; key is nullptr here.
  virtual int HostDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                         uint8_t* digest) = 0;
  // 0 only when the digest equals expected.
  virtual int HostVerifyDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                               const uint8_t* expected) = 0;
  // Fills envelope, of exactly envelopeSize = ceil(length / 32) * 32 + 65
  // bytes. The library passes 0, then string or key, then 32, 0, 32, 32.
  virtual int HostMakeEnvelope(const uint8_t* data, uint32_t length, uint8_t* envelope, uint32_t envelopeSize,
                               uint32_t reserved1, const char* protectionString, const uint8_t* key,
                               uint32_t keySize, uint32_t reserved2, uint32_t blockSize,
                               uint32_t digestSize) = 0;
  // Opens an envelope: *data points into memory that stays valid while the
  // envelope buffer lives and is never released by the caller. keySize is
  // 32 with a key and 0 with a protection string.
  virtual int HostOpenEnvelope(uint8_t* envelope, uint32_t envelopeSize, const uint8_t** data,
                               uint32_t* dataLength, uint32_t reserved, const char* protectionString,
                               const uint8_t* key, uint32_t keySize) = 0;
  // The 32-bit checksum of length bytes. Answers the checksum, not a status.
  virtual uint32_t HostChecksum(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~HostCrypto() = default;
};

// Size of the host's envelope of length bytes, in 64-bit arithmetic.
constexpr uint64_t HostEnvelopeSize(uint64_t length) {
  return (length + 31) / 32 * 32 + kHostEnvelopeOverhead;
}
