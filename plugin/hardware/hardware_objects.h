// The device object's hardware-crypto and random-number objects. Each keeps
// the device object's connection as it was when the object was made, through
// a shared cell (connection_cell.h), and is never destroyed by the device
// object: once that connection is closed, or when there was none, every
// operation that needs the token answers 0 without an exchange; the
// capability queries still answer.
//
// Every operation answers 1 for success and 0 for failure; the host learns no
// status. An output is written only when the operation succeeds, unless an
// operation says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "include/vtoknerit1c.h"
#include "plugin/hardware/connection_cell.h"
#include "plugin/hardware/retained_object.h"

class CSPHardwareImplementationVTokNerit1C final : public ICSPHardware, public RetainedObject {
 public:
  // cell may be none: the device object had no connection.
  explicit CSPHardwareImplementationVTokNerit1C(std::shared_ptr<ConnectionCell> cell)
      : cell_(std::move(cell)) {}

  // Key pairs (hardware_key_pairs.cpp). Without a public-key buffer the
  // create operations are capability queries: no exchange. With one, a point
  // record asks for a generation first; the token's public key then fills the
  // buffer, zero from byte (m + 7) / 8 on. The generation and the public-key
  // read run under the reader mutex as one sequence.
  int CreateSigningKeyPair(CurveParameters* curve, CurveBasePoint* point,
                           uint8_t* publicKey) override;
  int CreateAgreementKeyPair(CurveParameters* curve, CurveBasePoint* point,
                             uint8_t* publicKey) override;
  // 1 when the first m / 8 bytes (rounded down, at most 76) of the key equal
  // the token's public key.
  int MatchSigningPublicKey(const CurveParameters* curve, uintptr_t,
                            const uint8_t* publicKey) override;
  int MatchAgreementPublicKey(const CurveParameters* curve, uintptr_t,
                              const uint8_t* publicKey) override;
  // The token key's own domain parameters (into records whose m is 0, else
  // compared with them) and its public key (hardware_public_keys.cpp).
  int GetSignaturePublicKey(CurveParameters* curve, CurveBasePoint* point,
                            uint8_t* publicKey) override;
  int GetKeyAgreementPublicKey(CurveParameters* curve, CurveBasePoint* point,
                               uint8_t* publicKey) override;

  // Signing, the substitution table and the stored value
  // (hardware_signing.cpp).
  int SignHash(const CurveParameters* curve, uintptr_t, const uint8_t* hash,
               uint8_t* signature) override;
  int SignHashEx(const CurveParameters* curve, uintptr_t, uint32_t hashLength,
                 const uint8_t* hash, uint8_t* signature) override;
  int LoadDKE(uintptr_t, uintptr_t, const uint8_t* table, uintptr_t) override;
  int GetOrCreateStoredKey(uint8_t* value) override;

  // Key wrapping under a key agreed on the token
  // (hardware_key_wrapping.cpp).
  int WrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey, const uint8_t* keyingData,
              uint8_t* key, uintptr_t, uint8_t* mac) override;
  int UnwrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey, const uint8_t* keyingData,
                uint8_t* wrappedKey, const void* sixth, const uint8_t* expectedMac) override;
  int ExportWrappedKey(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                       const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t, uintptr_t,
                       const uint8_t* key, uint8_t* wrapped) override;
  int ImportWrappedKey(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                       const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t, uintptr_t,
                       const uint8_t* wrapped, uint8_t* key) override;
  int ExportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                           const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t,
                           const uint8_t* key, uintptr_t, uint8_t* wrapped, uintptr_t) override;
  int ImportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag,
                           const uint8_t* keyingData, uint32_t keyingDataLength, uintptr_t,
                           const uint8_t* wrapped, uintptr_t, uint8_t* key, uintptr_t) override;

  // Not supported.
  int HardwareReserved1(uintptr_t) override { return 0; }
  int HardwareReserved2(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int HardwareReserved3(uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int HardwareReserved4(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
    return 0;
  }
  int HardwareReserved5(uintptr_t) override { return 0; }
  int HardwareReserved6(uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int HardwareReserved7(uintptr_t, uintptr_t, uintptr_t) override { return 0; }
  int HardwareReserved8(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
    return 0;
  }
  int HardwareReserved9(uintptr_t) override { return 0; }
  int HardwareReserved10(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
    return 0;
  }

  // 1 at creation; the capability queries with codes 5 and 6 set it to 1 and
  // 0. While 0, signing-key generation also makes the agreement key and an
  // agreement-key generation does nothing.
  uint32_t generateFlag() const { return generateFlag_.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<ConnectionCell> cell_;
  std::atomic<uint32_t> generateFlag_{1};
};

class HRNGImplementationVTokNerit1C final : public ICSPHardwareRNG, public RetainedObject {
 public:
  explicit HRNGImplementationVTokNerit1C(std::shared_ptr<ConnectionCell> cell)
      : cell_(std::move(cell)) {}

  // Fills the buffer with length random bytes from the token
  // (random_generator.cpp).
  int GenerateRandom(uint8_t* buffer, uint32_t length) override;

 private:
  std::shared_ptr<ConnectionCell> cell_;
};
