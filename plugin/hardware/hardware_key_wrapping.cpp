// Wrapping a 32-byte key under a key agreed on the token with a peer's
// public key: in place with a 4-byte MAC, and in the 44- and 96-byte forms.
// Each runs under the reader mutex from its first step to its last, and
// writes the caller's output only once every step has succeeded.
#include <cstring>

#include "common/byte_order.h"
#include "common/constant_time.h"
#include "common/secure_wipe.h"
#include "plugin/hardware/device_lock_hold.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/key_block.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/commands/token_agreement.h"
#include "transport/commands/token_transform.h"
#include "transport/commands/token_wrap.h"

namespace {

constexpr uint32_t kInPlaceKeyingDataSize = 8;
constexpr uint32_t kInPlaceUnits = kWrappedKeySize / kTransformUnit64;
constexpr uint32_t kMacSize = 4;
// The agreement option asked for by a nonzero flag of the 44- and 96-byte
// forms.
constexpr uint8_t kAgreementOptionFlagged = 0x80;

using UnitTransform = TokenStatus (*)(TokenConnection*, uint8_t*, uint32_t, uint8_t);

// The in-place sequence on a copy of the key: key block, agreement, IV, the
// four units, the MAC, the key block again. The copy and the MAC (the
// token's 4 bytes in order) on success.
TokenStatus TransformInPlace(TokenConnection* connection, const uint8_t* peerKey,
                             const uint8_t* keyingData, UnitTransform transform,
                             uint8_t units[kWrappedKeySize], uint8_t mac[kMacSize]) {
  TokenStatus status =
      WithRecovery(connection, [&] { return SetKeyBlock32(connection, kZeroKeyBlock); });
  if (status == kStatusSuccess) {
    status = SendAgreementMessage(connection, peerKey, keyingData, kInPlaceKeyingDataSize,
                                  kAgreementOptionTransform64);
  }
  if (status == kStatusSuccess) status = SetInitialVector(connection, kZeroKeyBlock);
  if (status == kStatusSuccess) {
    status = transform(connection, units, kInPlaceUnits, kTransformOptionSequence);
  }
  uint32_t result = 0;
  if (status == kStatusSuccess) status = ReadTransformResult64(connection, &result);
  if (status == kStatusSuccess) status = SetKeyBlock32(connection, kZeroKeyBlock);
  StoreLe32(mac, result);
  return status;
}

uint8_t AgreementOption(uint32_t flag) { return flag != 0 ? kAgreementOptionFlagged : 0; }

// The 44-byte forms: key block, agreement, then the wrap step.
template <typename WrapStep>
int Wrap44(const std::shared_ptr<ConnectionCell>& cell, const uint8_t* peerKey, uint32_t flag,
           const uint8_t* keyingData, uint32_t keyingDataLength, WrapStep step) {
  const ConnectionHold hold(cell);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  TokenStatus status =
      WithRecovery(connection, [&] { return SetKeyBlock32(connection, kZeroKeyBlock); });
  if (status == kStatusSuccess) {
    status = SendAgreementMessage(connection, peerKey, keyingData, keyingDataLength,
                                  AgreementOption(flag));
  }
  if (status == kStatusSuccess) status = step(connection);
  return status == kStatusSuccess ? 1 : 0;
}

// The 96-byte forms: the agreement, retried after recovery, then the wrap
// step; no key block.
template <typename WrapStep>
int Wrap96(const std::shared_ptr<ConnectionCell>& cell, const uint8_t* peerKey, uint32_t flag,
           const uint8_t* keyingData, uint32_t keyingDataLength, WrapStep step) {
  const ConnectionHold hold(cell);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  TokenStatus status = WithRecovery(connection, [&] {
    return SendAgreementMessage(connection, peerKey, keyingData, keyingDataLength,
                                AgreementOption(flag));
  });
  if (status == kStatusSuccess) status = step(connection);
  return status == kStatusSuccess ? 1 : 0;
}

bool KeyingDataGiven(const uint8_t* keyingData, uint32_t keyingDataLength) {
  return keyingData != nullptr || keyingDataLength == 0;
}

}  // namespace

int CSPHardwareImplementationVTokNerit1C::WrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey,
                                                  const uint8_t* keyingData, uint8_t* key,
                                                  uintptr_t, uint8_t* mac) {
  if (peerKey == nullptr || keyingData == nullptr || key == nullptr || mac == nullptr) return 0;
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  uint8_t units[kWrappedKeySize];
  uint8_t result[kMacSize];
  std::memcpy(units, key, sizeof units);
  const TokenStatus status =
      TransformInPlace(connection, peerKey, keyingData, TokenTransform64, units, result);
  if (status == kStatusSuccess) {
    std::memcpy(key, units, sizeof units);
    std::memcpy(mac, result, sizeof result);
  }
  SecureWipe(units, sizeof units);
  return status == kStatusSuccess ? 1 : 0;
}

int CSPHardwareImplementationVTokNerit1C::UnwrapKey(uintptr_t, uintptr_t, const uint8_t* peerKey,
                                                    const uint8_t* keyingData,
                                                    uint8_t* wrappedKey, const void* sixth,
                                                    const uint8_t* expectedMac) {
  // The capability query.
  if (keyingData == nullptr && wrappedKey == nullptr && sixth == nullptr &&
      expectedMac == nullptr) {
    return 1;
  }
  // Any other call that lacks the peer key, keying data, wrapped key or MAC
  // answers 0 with no exchange: one with only the sixth argument, or only
  // the MAC, has nothing to unwrap. The sixth argument takes no part.
  if (peerKey == nullptr || keyingData == nullptr || wrappedKey == nullptr ||
      expectedMac == nullptr) {
    return 0;
  }
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  const DeviceLockHold lock(connection);
  if (!lock.held()) return 0;
  uint8_t units[kWrappedKeySize];
  uint8_t result[kMacSize];
  std::memcpy(units, wrappedKey, sizeof units);
  const TokenStatus status =
      TransformInPlace(connection, peerKey, keyingData, TokenTransformSealed64, units, result);
  const bool matches = status == kStatusSuccess && EqualInConstantTime(result, expectedMac, kMacSize);
  if (matches) std::memcpy(wrappedKey, units, sizeof units);
  SecureWipe(units, sizeof units);
  return matches ? 1 : 0;
}

int CSPHardwareImplementationVTokNerit1C::ExportWrappedKey(
    uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag, const uint8_t* keyingData,
    uint32_t keyingDataLength, uintptr_t, uintptr_t, const uint8_t* key, uint8_t* wrapped) {
  if (peerKey == nullptr || !KeyingDataGiven(keyingData, keyingDataLength) || key == nullptr ||
      wrapped == nullptr) {
    return 0;
  }
  return Wrap44(cell_, peerKey, flag, keyingData, keyingDataLength,
                [&](TokenConnection* connection) { return TokenWrapKey44(connection, key, wrapped); });
}

int CSPHardwareImplementationVTokNerit1C::ImportWrappedKey(
    uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag, const uint8_t* keyingData,
    uint32_t keyingDataLength, uintptr_t, uintptr_t, const uint8_t* wrapped, uint8_t* key) {
  // The capability query.
  if (wrapped == nullptr) return 1;
  if (peerKey == nullptr || !KeyingDataGiven(keyingData, keyingDataLength) || key == nullptr) {
    return 0;
  }
  return Wrap44(cell_, peerKey, flag, keyingData, keyingDataLength,
                [&](TokenConnection* connection) { return TokenUnwrapKey44(connection, wrapped, key); });
}

int CSPHardwareImplementationVTokNerit1C::ExportWrappedKeyWide(
    uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag, const uint8_t* keyingData,
    uint32_t keyingDataLength, uintptr_t, const uint8_t* key, uintptr_t, uint8_t* wrapped,
    uintptr_t) {
  if (peerKey == nullptr || !KeyingDataGiven(keyingData, keyingDataLength) || key == nullptr ||
      wrapped == nullptr) {
    return 0;
  }
  return Wrap96(cell_, peerKey, flag, keyingData, keyingDataLength,
                [&](TokenConnection* connection) { return TokenWrapKey96(connection, key, wrapped); });
}

int CSPHardwareImplementationVTokNerit1C::ImportWrappedKeyWide(
    uintptr_t, uintptr_t, const uint8_t* peerKey, uint32_t flag, const uint8_t* keyingData,
    uint32_t keyingDataLength, uintptr_t, const uint8_t* wrapped, uintptr_t, uint8_t* key,
    uintptr_t) {
  // Unlike ImportWrappedKey, no capability query: without a wrapped value the
  // answer is 0, with no exchange.
  if (peerKey == nullptr || !KeyingDataGiven(keyingData, keyingDataLength) || wrapped == nullptr ||
      key == nullptr) {
    return 0;
  }
  return Wrap96(cell_, peerKey, flag, keyingData, keyingDataLength,
                [&](TokenConnection* connection) { return TokenUnwrapKey96(connection, wrapped, key); });
}
