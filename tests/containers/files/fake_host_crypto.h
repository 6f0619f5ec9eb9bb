// A host crypto interface for the tests, built on this library's own
// primitives: GOST 28147-89 (protection, in counter mode with the GOST MAC
// as its check), GOST 34.311-95 (hash), Kupyna-256 (digest, envelope tag and
// the key made from a protection string) and CRC-32 (checksum). One switch
// per capability and per operation's failure; every call is counted and
// checked against the interface's rules.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "containers/files/host_crypto.h"

class FakeHostCrypto final : public HostCrypto {
 public:
  enum Operation {
    kProtect, kUnprotect, kHash, kVerifyHash, kDigest, kVerifyDigest, kMakeEnvelope, kOpenEnvelope, kChecksum,
    kOperationCount,
  };

  FakeHostCrypto() = default;
  ~FakeHostCrypto() = default;

  // Capabilities HostQuery offers; all four at the start.
  std::set<uint32_t> offered = {kHostCapabilityFileProtection, kHostCapabilityDigests, kHostCapabilityEnvelopes,
                                kHostCapabilityParameterBlobs};
  // The protection string; none when hasProtectionString is false.
  bool hasProtectionString = false;
  std::string protectionString;
  // An operation switched to fail answers 1 (the checksum answers a wrong one).
  bool fails[kOperationCount] = {};
  int calls[kOperationCount] = {};
  // Calls that broke the interface's rules: not exactly one of string and
  // key, a wrong size, a query that is not the capability form.
  int ruleBreaks = 0;

  void TurnProtectionOn(const std::string& text) {
    hasProtectionString = true;
    protectionString = text;
  }

  int HostQuery(const CurveParameters* curve, const CurveBasePoint* point, uint32_t reserved1,
                uint32_t reserved2) override;
  const char* HostProtectionString() override;
  int HostProtect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector, uint32_t* wordB,
                  uint8_t* iv, uint32_t* wordA, const char* protection, const uint8_t* key) override;
  int HostUnprotect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                    uint32_t* wordB, const uint8_t* iv, uint32_t wordA, const char* protection,
                    const uint8_t* key) override;
  int HostHash(const uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
               uint8_t* hash) override;
  int HostVerifyHash(const uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                     const uint8_t* expected) override;
  int HostDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                 uint8_t* digest) override;
  int HostVerifyDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                       const uint8_t* expected) override;
  int HostMakeEnvelope(const uint8_t* data, uint32_t length, uint8_t* envelope, uint32_t envelopeSize,
                       uint32_t reserved1, const char* protection, const uint8_t* key, uint32_t keySize,
                       uint32_t reserved2, uint32_t blockSize, uint32_t digestSize) override;
  int HostOpenEnvelope(uint8_t* envelope, uint32_t envelopeSize, const uint8_t** data, uint32_t* dataLength,
                       uint32_t reserved, const char* protection, const uint8_t* key, uint32_t keySize) override;
  uint32_t HostChecksum(const uint8_t* data, uint32_t length) override;

 private:
  // Counts the call; false when the operation is switched to fail.
  bool Enter(Operation operation);
  // The 32-byte key of a call: the key, or the digest of the string.
  bool KeyOf(const char* protection, const uint8_t* key, uint8_t* keyBytes);

  uint64_t nextIv_ = 1;
};

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t Crc32(const uint8_t* data, size_t length);
