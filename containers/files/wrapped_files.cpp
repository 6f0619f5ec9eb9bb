/*
 * Adds or removes the outer layer that parameter files carry while the host's file protection is
 * on. Reads try the plain form first and ask the host only when that fails; writes ask first and
 * then choose one form. The wrapped paths work in a WipedBuffer of their own and copy to the
 * caller after the host has accepted the data. The trailer functions also serve callers that
 * protect with a key instead of the string. No function here tests host for null, so callers must.
 */
#include "containers/files/wrapped_files.h"

#include <cstring>

#include "common/byte_order.h"
#include "containers/files/file_io.h"
#include "containers/files/wiped_buffer.h"
#include "crypto/gost/gost28147.h"

// The extern declaration in the header gives this const array external linkage; without it the
// array would be local to this unit.
const uint8_t kZeroStartVector[kHostStartVectorSize] = {};

namespace {

bool ReadProtectedFile(HostCrypto* host, const char* protection, const char* path, uint8_t* plain,
                       uint32_t size) {
  // Room for the trailer as well: a plain form of 80 bytes makes a file of 96.
  WipedBuffer file(size + kProtectionTrailerSize);
  if (file.data() == nullptr || !ReadExact(path, file.data(), size + kProtectionTrailerSize)) return false;
  if (!UnprotectWithTrailer(host, file.data(), size, protection, nullptr)) return false;
  std::memcpy(plain, file.data(), size);
  return true;
}

bool WriteProtectedFile(HostCrypto* host, const char* protection, const char* path, const uint8_t* plain,
                        uint32_t size) {
  WipedBuffer file(size + kProtectionTrailerSize);
  if (file.data() == nullptr) return false;
  std::memcpy(file.data(), plain, size);
  return ProtectWithTrailer(host, file.data(), size, protection, nullptr) &&
         WriteAll(path, file.data(), size + kProtectionTrailerSize);
}

bool ReadEnvelopedFile(HostCrypto* host, const char* protection, const char* path, uint8_t* plain,
                       uint32_t size) {
  const uint32_t envelopeSize = static_cast<uint32_t>(HostEnvelopeSize(size));
  WipedBuffer file(envelopeSize);
  if (file.data() == nullptr || !ReadExact(path, file.data(), envelopeSize)) return false;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // The length is compared with size before the copy, because plain has room for exactly size
  // bytes and the envelope's content decides length.
  if (!OpenProtectionEnvelope(host, protection, file.data(), envelopeSize, &data, &length) || length != size ||
      data == nullptr) {
    return false;
  }
  std::memcpy(plain, data, size);
  return true;
}

bool WriteEnvelopedFile(HostCrypto* host, const char* protection, const char* path, const uint8_t* plain,
                        uint32_t size) {
  // Asked here because HostMakeEnvelope is called directly; on the reading side
  // OpenProtectionEnvelope asks.
  if (!HostOffers(host, kHostCapabilityEnvelopes)) return false;
  const uint32_t envelopeSize = static_cast<uint32_t>(HostEnvelopeSize(size));
  WipedBuffer file(envelopeSize);
  if (file.data() == nullptr) return false;
  if (host->HostMakeEnvelope(plain, size, file.data(), envelopeSize, 0, protection, nullptr, kHostKeySize, 0,
                             kHostHashSize, kHostHashSize) != 0) {
    return false;
  }
  return WriteAll(path, file.data(), envelopeSize);
}

}  // namespace

// The caller's form must have 16 writable bytes behind length. For length 64 the IV lies at 64,
// word A at 72 and word B at 76. On failure the contents of form should not be used, since the
// host works on it in place.
bool ProtectWithTrailer(HostCrypto* host, uint8_t* form, uint32_t length, const char* protection,
                        const uint8_t* key) {
  uint8_t* trailer = form + length;
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  // Clears the IV field before its address goes to HostProtect, so that no leftover bytes reach
  // the call.
  std::memset(trailer, 0, kHostIvSize);
  if (host->HostProtect(form, length, DefaultDKE, kZeroStartVector, &wordB, trailer, &wordA, protection, key) != 0) {
    return false;
  }
  StoreLe32(trailer + kHostIvSize, wordA);
  StoreLe32(trailer + kHostIvSize + 4, wordB);
  return true;
}

bool UnprotectWithTrailer(HostCrypto* host, uint8_t* form, uint32_t length, const char* protection,
                          const uint8_t* key) {
  const uint8_t* trailer = form + length;
  // Word B is passed by address, so a local copy is used and the stored trailer stays as read.
  // Word A goes by value.
  uint32_t wordB = LoadLe32(trailer + kHostIvSize + 4);
  return host->HostUnprotect(form, length, DefaultDKE, kZeroStartVector, &wordB, trailer,
                             LoadLe32(trailer + kHostIvSize), protection, key) == 0;
}

// The query reuses the curve call: both records are zero except nBits, which carries the
// capability number, and a result of 0 means yes.
bool HostOffers(HostCrypto* host, uint32_t capability) {
  CurveParameters curve = {};
  CurveBasePoint point = {};
  point.nBits = capability;
  return host->HostQuery(&curve, &point, 0, 0) == 0;
}

// Nothing is cached, so a change in the host's setting takes effect at the next read or write. An
// empty string counts as protection being off.
const char* ProtectionIfOn(HostCrypto* host) {
  if (!HostOffers(host, kHostCapabilityFileProtection)) return nullptr;
  const char* protection = host->HostProtectionString();
  return protection != nullptr && *protection != '\0' ? protection : nullptr;
}

bool OpenProtectionEnvelope(HostCrypto* host, const char* protection, uint8_t* envelope, uint32_t size,
                            const uint8_t** data, uint32_t* dataLength) {
  return HostOffers(host, kHostCapabilityEnvelopes) &&
         host->HostOpenEnvelope(envelope, size, data, dataLength, 0, protection, nullptr, 0) == 0;
}

// A plain file stays readable while protection is on, because the plain form is tried first. The
// wrapper must be the one used for writing: the two formats are not told apart here, and the wrong
// choice simply fails.
bool ReadPlainOrWrapped(HostCrypto* host, FileWrapper wrapper, const char* path, uint8_t* buffer, uint32_t size) {
  if (ReadExact(path, buffer, size)) return true;
  const char* protection = ProtectionIfOn(host);
  if (protection == nullptr) return false;
  return wrapper == kProtectedWrapper ? ReadProtectedFile(host, protection, path, buffer, size)
                                      : ReadEnvelopedFile(host, protection, path, buffer, size);
}

// Once protection is on, a failure to wrap is returned as false; there is no fallback to writing
// the plain form.
bool WritePlainOrWrapped(HostCrypto* host, FileWrapper wrapper, const char* path, const uint8_t* data,
                         uint32_t size) {
  const char* protection = ProtectionIfOn(host);
  if (protection == nullptr) return WriteAll(path, data, size);
  return wrapper == kProtectedWrapper ? WriteProtectedFile(host, protection, path, data, size)
                                      : WriteEnvelopedFile(host, protection, path, data, size);
}
