// 64-byte values: protected (80 bytes) and checked (96 bytes).
#include <cstring>

#include "containers/files/parameter_files.h"
#include "containers/files/wiped_buffer.h"
#include "containers/files/wrapped_files.h"
#include "containers/settings.h"
#include "crypto/gost/gost28147.h"

namespace parameter_files {

namespace {

constexpr uint32_t kValueSize = 64;
// 64 bytes of value and 16 of trailer make the 80-byte form.
static_assert(kValueSize + kProtectionTrailerSize == kProtectedValueSize);

// The form buffer comes from the caller, which wipes it. Decryption happens inside it, and value
// is written only after the host has accepted the data, so a failed read leaves value as it was.
bool ReadProtectedValue(HostCrypto* host, const char* path, uint8_t* form, uint8_t* value) {
  if (!ReadPlainOrWrapped(host, kProtectedWrapper, path, form, kProtectedValueSize)) return false;
  // The null pointer stands for the protection string: this inner layer uses the fixed file key.
  // The outer wrapper, removed by ReadPlainOrWrapped, uses the string instead.
  if (!UnprotectWithTrailer(host, form, kValueSize, nullptr, kFileProtectionKey)) return false;
  std::memcpy(value, form, kValueSize);
  return true;
}

// The value lies unencrypted in the first 64 bytes of the form, with its 32-byte hash at offset
// 64. As above, value is written only once the hash matches.
bool ReadCheckedValue(HostCrypto* host, const char* path, uint8_t* form, uint8_t* value) {
  if (!ReadPlainOrWrapped(host, kProtectedWrapper, path, form, kCheckedValueSize)) return false;
  if (host->HostVerifyHash(form, kValueSize, DefaultDKE, kZeroStartVector, form + kValueSize) != 0) return false;
  std::memcpy(value, form, kValueSize);
  return true;
}

}  // namespace

int ReadProtectedValue64(HostCrypto* host, const char* path, uint8_t* value) {
  if (host == nullptr || value == nullptr) return 0;
  // Holds the decrypted value after the call, hence a buffer that wipes itself on every way out.
  WipedBytes<kProtectedValueSize> form;
  return ReadProtectedValue(host, path, form.bytes, value) ? 1 : 0;
}

int WriteProtectedValue64(HostCrypto* host, const char* path, const uint8_t* value) {
  if (host == nullptr || value == nullptr) return 0;
  WipedBytes<kProtectedValueSize> form;
  // Works on a copy because ProtectWithTrailer encrypts in place and the caller's value must stay
  // unchanged.
  std::memcpy(form.bytes, value, kValueSize);
  // The && order matters: the file is written only after encryption and the trailer have
  // succeeded, so a host failure leaves the path untouched.
  return ProtectWithTrailer(host, form.bytes, kValueSize, nullptr, kFileProtectionKey) &&
                 WritePlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kProtectedValueSize)
             ? 1
             : 0;
}

int ReadCheckedValue64(HostCrypto* host, const char* path, uint8_t* value) {
  if (host == nullptr || value == nullptr) return 0;
  WipedBytes<kCheckedValueSize> form;
  return ReadCheckedValue(host, path, form.bytes, value) ? 1 : 0;
}

int WriteCheckedValue64(HostCrypto* host, const char* path, const uint8_t* value) {
  if (host == nullptr || value == nullptr) return 0;
  WipedBytes<kCheckedValueSize> form;
  std::memcpy(form.bytes, value, kValueSize);
  // Hashes the first 64 bytes into the 32 behind them, with the same table and start vector that
  // ReadCheckedValue verifies with. A nonzero host result skips the write.
  return host->HostHash(form.bytes, kValueSize, DefaultDKE, kZeroStartVector, form.bytes + kValueSize) == 0 &&
                 WritePlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kCheckedValueSize)
             ? 1
             : 0;
}

}  // namespace parameter_files
