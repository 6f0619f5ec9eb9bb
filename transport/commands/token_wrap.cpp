#include "transport/commands/token_wrap.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "transport/commands/token_cfb.h"
#include "transport/commands/token_digest.h"
#include "transport/commands/token_random.h"
#include "transport/link/device_lock.h"

namespace {

// One wrap format: its sizes and the steps of its unit size.
struct WrapForm {
  uint32_t ivSize;     // random IV, and the size of the outer IV
  uint32_t checkSize;  // ICV or H
  const uint8_t* outerIv;
  TokenStatus (*encrypt)(TokenConnection*, const uint8_t*, uint8_t*, uint32_t, uint8_t);
  TokenStatus (*decrypt)(TokenConnection*, const uint8_t*, uint8_t*, uint32_t);
  TokenStatus (*check)(TokenConnection*, const uint8_t*, uint32_t, uint8_t*, uint8_t);
  constexpr uint32_t Size() const { return ivSize + kWrappedKeySize + checkSize; }
};

TokenStatus Decrypt256(TokenConnection* connection, const uint8_t* iv, uint8_t* data,
                       uint32_t length) {
  return TokenCfbDecrypt256(connection, iv, data, length, kCfbOption);
}

constexpr WrapForm kForm44 = {kCfbSegment64, kTokenMac64Size, kWrapIv44, TokenCfbEncrypt64,
                              TokenCfbDecrypt64, TokenMac64};
constexpr WrapForm kForm96 = {kCfbSegment256, kTokenHash256Size, kWrapIv96, TokenCfbEncrypt256,
                              Decrypt256, TokenHash256};
static_assert(kForm44.Size() == kKeyWrap44Size && kForm96.Size() == kKeyWrap96Size);

constexpr uint32_t kWorkSize = kKeyWrap96Size;
constexpr uint32_t kCheckCapacity = kTokenHash256Size;

// Equal in every byte, without an early way out.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t size) {
  uint8_t difference = 0;
  for (uint32_t i = 0; i < size; ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

// The work buffer holds IV ‖ K ‖ check, then the wrap in the making.
TokenStatus WrapLocked(TokenConnection* connection, const WrapForm& form, uint8_t* work) {
  uint8_t* key = work + form.ivSize;
  uint8_t* check = key + kWrappedKeySize;
  TokenStatus status = static_cast<TokenStatus>(ReadRandom(connection, work, form.ivSize));
  if (status == kStatusSuccess) {
    status = form.check(connection, key, kWrappedKeySize, check, kDigestOption);
  }
  if (status == kStatusSuccess) {
    status = form.encrypt(connection, work, key, kWrappedKeySize + form.checkSize, kCfbOption);
  }
  if (status != kStatusSuccess) return status;
  std::reverse(work, work + form.Size());
  return form.encrypt(connection, form.outerIv, work, form.Size(), kCfbOption);
}

// The work buffer receives the wrap, and after the two decryptions holds
// IV ‖ K ‖ check; `check` receives the token's value over K.
TokenStatus UnwrapLocked(TokenConnection* connection, const WrapForm& form, uint8_t* work,
                         uint8_t* check) {
  TokenStatus status = form.decrypt(connection, form.outerIv, work, form.Size());
  if (status != kStatusSuccess) return status;
  std::reverse(work, work + form.Size());
  uint8_t* key = work + form.ivSize;
  status = form.decrypt(connection, work, key, kWrappedKeySize + form.checkSize);
  if (status != kStatusSuccess) return status;
  status = form.check(connection, key, kWrappedKeySize, check, kDigestOption);
  if (status != kStatusSuccess) return status;
  return SameBytes(check, key + kWrappedKeySize, form.checkSize) ? kStatusSuccess
                                                                 : kStatusInvalidChecksum;
}

TokenStatus Wrap(TokenConnection* connection, const WrapForm& form, const uint8_t* key,
                 uint8_t* wrapped) {
  if (connection == nullptr || key == nullptr || wrapped == nullptr) {
    return kStatusInvalidParameter;
  }
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  uint8_t work[kWorkSize];
  std::memcpy(work + form.ivSize, key, kWrappedKeySize);  // before anything is written
  const TokenStatus status = WrapLocked(connection, form, work);
  if (status == kStatusSuccess) std::memcpy(wrapped, work, form.Size());
  SecureWipe(work, sizeof(work));
  UnlockDevice(connection);
  return status;
}

TokenStatus Unwrap(TokenConnection* connection, const WrapForm& form, const uint8_t* wrapped,
                   uint8_t* key) {
  if (connection == nullptr || wrapped == nullptr || key == nullptr) {
    return kStatusInvalidParameter;
  }
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  uint8_t work[kWorkSize];
  uint8_t check[kCheckCapacity];
  std::memcpy(work, wrapped, form.Size());
  const TokenStatus status = UnwrapLocked(connection, form, work, check);
  if (status == kStatusSuccess) std::memcpy(key, work + form.ivSize, kWrappedKeySize);
  SecureWipe(work, sizeof(work));
  SecureWipe(check, sizeof(check));
  UnlockDevice(connection);
  return status;
}

}  // namespace

TokenStatus TokenWrapKey44(TokenConnection* connection, const uint8_t key[kWrappedKeySize],
                           uint8_t wrapped[kKeyWrap44Size]) {
  return Wrap(connection, kForm44, key, wrapped);
}

TokenStatus TokenUnwrapKey44(TokenConnection* connection, const uint8_t wrapped[kKeyWrap44Size],
                             uint8_t key[kWrappedKeySize]) {
  return Unwrap(connection, kForm44, wrapped, key);
}

TokenStatus TokenWrapKey96(TokenConnection* connection, const uint8_t key[kWrappedKeySize],
                           uint8_t wrapped[kKeyWrap96Size]) {
  return Wrap(connection, kForm96, key, wrapped);
}

TokenStatus TokenUnwrapKey96(TokenConnection* connection, const uint8_t wrapped[kKeyWrap96Size],
                             uint8_t key[kWrappedKeySize]) {
  return Unwrap(connection, kForm96, wrapped, key);
}
