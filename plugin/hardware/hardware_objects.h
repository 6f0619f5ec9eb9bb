// The device object's hardware-crypto and random-number objects. Each is
// bound to the device object's connection as it was when the object was
// created, and is never destroyed by the device object.
//
// Their token operations come with the token's crypto commands; until then
// every operation answers 0 (failure), as do the reserved ones.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"
#include "plugin/hardware/retained_object.h"

struct TokenConnection;

class CSPHardwareImplementationVTokNerit1C final : public ICSPHardware, public RetainedObject {
 public:
  explicit CSPHardwareImplementationVTokNerit1C(TokenConnection* connection)
      : connection_(connection) {}

  int CreateSigningKeyPair(CurveParameters*, CurveBasePoint*, uint8_t*) override { return 0; }
  int CreateAgreementKeyPair(CurveParameters*, CurveBasePoint*, uint8_t*) override { return 0; }
  int SignHash(const CurveParameters*, uintptr_t, const uint8_t*, uint8_t*) override { return 0; }
  int WrapKey(uintptr_t, uintptr_t, const uint8_t*, const uint8_t*, uint8_t*, uintptr_t,
              uint8_t*) override {
    return 0;
  }
  int UnwrapKey(uintptr_t, uintptr_t, const uint8_t*, const uint8_t*, uint8_t*, const void*,
                const uint8_t*) override {
    return 0;
  }
  int MatchSigningPublicKey(const CurveParameters*, uintptr_t, const uint8_t*) override { return 0; }
  int MatchAgreementPublicKey(const CurveParameters*, uintptr_t, const uint8_t*) override {
    return 0;
  }
  int LoadDKE(uintptr_t, uintptr_t, const uint8_t*, uintptr_t) override { return 0; }
  int GetOrCreateStoredKey(uint8_t*) override { return 0; }
  int ExportWrappedKey(uintptr_t, uintptr_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                       uintptr_t, uintptr_t, const uint8_t*, uint8_t*) override {
    return 0;
  }
  int ImportWrappedKey(uintptr_t, uintptr_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                       uintptr_t, uintptr_t, const uint8_t*, uint8_t*) override {
    return 0;
  }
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
  int GetSignaturePublicKey(CurveParameters*, CurveBasePoint*, uint8_t*) override { return 0; }
  int GetKeyAgreementPublicKey(CurveParameters*, CurveBasePoint*, uint8_t*) override { return 0; }
  int HardwareReserved10(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
    return 0;
  }
  int SignHashEx(const CurveParameters*, uintptr_t, uint32_t, const uint8_t*, uint8_t*) override {
    return 0;
  }
  int ExportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t*, uint32_t, const uint8_t*,
                           uint32_t, uintptr_t, const uint8_t*, uintptr_t, uint8_t*,
                           uintptr_t) override {
    return 0;
  }
  int ImportWrappedKeyWide(uintptr_t, uintptr_t, const uint8_t*, uint32_t, const uint8_t*,
                           uint32_t, uintptr_t, const uint8_t*, uintptr_t, uint8_t*,
                           uintptr_t) override {
    return 0;
  }

  TokenConnection* connection() const { return connection_; }

 private:
  TokenConnection* const connection_;
};

class HRNGImplementationVTokNerit1C final : public ICSPHardwareRNG, public RetainedObject {
 public:
  explicit HRNGImplementationVTokNerit1C(TokenConnection* connection) : connection_(connection) {}

  int GenerateRandom(uint8_t*, uint32_t) override { return 0; }

  TokenConnection* connection() const { return connection_; }

 private:
  TokenConnection* const connection_;
};
