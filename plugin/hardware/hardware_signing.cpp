// Signing a hash on the token, loading a substitution table into it and the
// token's stored 32-byte value.
#include <cstring>

#include "common/secure_wipe.h"
#include "plugin/hardware/device_lock_hold.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/key_block.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/commands/token_key_material.h"
#include "transport/commands/token_sign.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_values.h"

namespace {

// A curve record whose cofactor holds this value asks for the marked
// signature.
constexpr uint32_t kMarkedCurveCofactor = static_cast<uint32_t>(-5);

// The two table slots of the GOST cipher that LoadDKE fills.
constexpr uint8_t kDkeSelectors[] = {2, 3};

int Sign(const std::shared_ptr<ConnectionCell>& cell, const CurveParameters* curve,
         const uint8_t* hash, uint8_t* signature) {
  if (hash == nullptr || signature == nullptr) return 0;
  const ConnectionHold hold(cell);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const uint8_t option =
      curve != nullptr && curve->cofactor == kMarkedCurveCofactor ? kSignOptionCurveMarked : 0;
  return WithRecovery(connection,
                      [&] { return SignOnToken(connection, hash, signature, option); }) ==
                 kStatusSuccess
             ? 1
             : 0;
}

bool IsNoStoredValue(TokenStatus status) {
  return status == kStatusKeyAbsent || status == kStatusKeyNotExportable;
}

// The stored value: kStatusSuccess with it, kStatusKeyAbsent when none is
// stored, else the failure. A failure that is not "none stored" is retried
// after recovery.
TokenStatus ReadStoredKey(TokenConnection* connection, uint8_t value[kTokenValueSize]) {
  TokenStatus status = ReadTokenValue(connection, value, kStoredKeyReadNumber);
  if (status != kStatusSuccess && !IsNoStoredValue(status) &&
      RecoverFailedStep(connection, status) == kStatusSuccess) {
    status = ReadTokenValue(connection, value, kStoredKeyReadNumber);
  }
  return IsNoStoredValue(status) ? kStatusKeyAbsent : status;
}

// A new value made and stored by the token.
TokenStatus CreateStoredKey(TokenConnection* connection, uint8_t value[kTokenValueSize]) {
  TokenStatus status =
      WithRecovery(connection, [&] { return SetKeyBlock32(connection, kZeroKeyBlock); });
  if (status == kStatusSuccess) status = GenerateTokenValue(connection, value);
  if (status == kStatusSuccess) status = StoreTokenValue(connection, value, kStoredKeyWriteNumber);
  return status;
}

}  // namespace

int CSPHardwareImplementationVTokNerit1C::SignHash(const CurveParameters* curve, uintptr_t,
                                                   const uint8_t* hash, uint8_t* signature) {
  return Sign(cell_, curve, hash, signature);
}

int CSPHardwareImplementationVTokNerit1C::SignHashEx(const CurveParameters* curve, uintptr_t,
                                                     uint32_t hashLength, const uint8_t* hash,
                                                     uint8_t* signature) {
  if (hashLength != kSignHashSize) return 0;
  return Sign(cell_, curve, hash, signature);
}

int CSPHardwareImplementationVTokNerit1C::LoadDKE(uintptr_t, uintptr_t, const uint8_t* table,
                                                  uintptr_t) {
  if (table == nullptr) return 0;
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  if (WithRecovery(connection, [&] { return WriteTokenDke(connection, kDkeSelectors[0], table); }) !=
      kStatusSuccess) {
    return 0;
  }
  return WriteTokenDke(connection, kDkeSelectors[1], table) == kStatusSuccess ? 1 : 0;
}

int CSPHardwareImplementationVTokNerit1C::GetOrCreateStoredKey(uint8_t* value) {
  if (value == nullptr) return 0;
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  uint8_t scratch[kTokenValueSize];
  TokenStatus status = ReadStoredKey(connection, scratch);
  if (status == kStatusKeyAbsent) status = CreateStoredKey(connection, scratch);
  if (status == kStatusSuccess) std::memcpy(value, scratch, kTokenValueSize);
  SecureWipe(scratch, sizeof scratch);
  return status == kStatusSuccess ? 1 : 0;
}
