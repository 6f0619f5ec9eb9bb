/*
 * Runs CFB in place over the caller's buffer, with the token supplying only the block transform.
 * The four entry points differ just in the CfbMode they build. RunCfb checks the arguments, takes
 * the device lock and owns the register; RunCfbLocked walks the data, and MaskSegment masks one
 * segment and reloads the register. The register is what links one segment to the next, so
 * segments must be processed in order.
 */
#include "transport/commands/token_cfb.h"

#include <algorithm>
#include <cstring>

#include "common/secure_wipe.h"
#include "transport/commands/token_transform.h"
#include "transport/link/device_lock.h"

namespace {

// The transform must work on units of `segment` bytes, because the register is handed to it as
// exactly one unit.
struct CfbMode {
  uint32_t segment;  // kCfbSegment64 or kCfbSegment256
  TokenUnitTransform transform;
  bool decrypt;
  uint8_t option;
};

void XorInto(uint8_t* target, const uint8_t* mask, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) target[i] ^= mask[i];
}

// One segment of `size` bytes (the segment size, or fewer for the last one)
// masked with the transformed register, which then takes the ciphertext.
void MaskSegment(const CfbMode& mode, uint8_t* reg, uint8_t* data, uint32_t size) {
  // Only the last segment can be short, so the register is not reloaded: no transform follows.
  if (size < mode.segment) {
    XorInto(data, reg, size);
    return;
  }
  if (mode.decrypt) {
    // The XOR overwrites the ciphertext in place, so decryption saves it first for the register.
    // Encryption needs no copy, as the XOR leaves the ciphertext in data.
    uint8_t cipher[kCfbSegment256];
    std::memcpy(cipher, data, size);
    XorInto(data, reg, size);
    std::memcpy(reg, cipher, size);
    SecureWipe(cipher, sizeof(cipher));
  } else {
    XorInto(data, reg, size);
    std::memcpy(reg, data, size);
  }
}

TokenStatus RunCfbLocked(TokenConnection* connection, const CfbMode& mode, uint8_t* reg,
                         uint8_t* data, uint32_t length) {
  for (uint32_t done = 0; done < length;) {
    // Both directions apply this same transform to the register. With 8-byte segments, 20 bytes of
    // data take three calls, masking 8, 8 and 4 bytes.
    const uint32_t status = mode.transform(connection, reg, 1, mode.option);
    if (status != kStatusSuccess) return static_cast<TokenStatus>(status);
    const uint32_t size = std::min(mode.segment, length - done);
    MaskSegment(mode, reg, data + done, size);
    done += size;
  }
  return kStatusSuccess;
}

TokenStatus RunCfb(TokenConnection* connection, const CfbMode& mode, const uint8_t* iv,
                   uint8_t* data, uint32_t length) {
  if (connection == nullptr || iv == nullptr || (data == nullptr && length != 0)) {
    return kStatusInvalidParameter;
  }
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  // A working copy, so the caller's IV is left unchanged. It is sized for the larger segment; the
  // 64-bit mode fills and uses the first 8 bytes.
  uint8_t reg[kCfbSegment256];
  std::memcpy(reg, iv, mode.segment);
  const TokenStatus status = RunCfbLocked(connection, mode, reg, data, length);
  SecureWipe(reg, sizeof(reg));
  UnlockDevice(connection);
  return status;
}

}  // namespace

TokenStatus TokenCfbEncrypt64(TokenConnection* connection, const uint8_t iv[kCfbSegment64],
                              uint8_t* data, uint32_t length, uint8_t option) {
  return RunCfb(connection, {kCfbSegment64, TokenTransform64, false, option}, iv, data, length);
}

TokenStatus TokenCfbDecrypt64(TokenConnection* connection, const uint8_t iv[kCfbSegment64],
                              uint8_t* data, uint32_t length) {
  return RunCfb(connection, {kCfbSegment64, TokenTransform64, true, kCfbOption}, iv, data,
                length);
}

TokenStatus TokenCfbEncrypt256(TokenConnection* connection, const uint8_t iv[kCfbSegment256],
                               uint8_t* data, uint32_t length, uint8_t option) {
  return RunCfb(connection, {kCfbSegment256, TokenTransform256, false, option}, iv, data,
                length);
}

TokenStatus TokenCfbDecrypt256(TokenConnection* connection, const uint8_t iv[kCfbSegment256],
                               uint8_t* data, uint32_t length, uint8_t option) {
  return RunCfb(connection, {kCfbSegment256, TokenTransform256, true, option}, iv, data, length);
}
