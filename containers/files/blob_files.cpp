// Parameter blobs: a blob announcing its own length, then its digest, in a
// file of at most 4096 bytes.
#include <cstring>

#include "common/byte_order.h"
#include "containers/files/file_io.h"
#include "containers/files/parameter_files.h"
#include "containers/files/wiped_buffer.h"
#include "containers/files/wrapped_files.h"

namespace parameter_files {

namespace {

// The blob's size from its first word L: 3 * ceil(L / 8) + 32.
uint64_t AnnouncedBlobSize(uint32_t l) { return 3 * ((uint64_t{l} + 7) / 8) + 32; }

bool VerifiedBlob(HostCrypto* host, const uint8_t* data, uint32_t dataLength, uint32_t* blobSize) {
  return ParameterBlobSize(data, dataLength, blobSize) &&
         host->HostVerifyDigest(data, *blobSize, nullptr, kBlobDigestSize, data + *blobSize) == 0;
}

// Hands the verified blob out as ReadParameterBlob promises.
int DeliverBlob(const uint8_t* blob, uint32_t blobSize, uint8_t* buffer, uint32_t* length) {
  if (buffer != nullptr) {
    if (*length < blobSize) return 0;
    std::memcpy(buffer, blob, blobSize);
  }
  *length = blobSize;
  return 1;
}

}  // namespace

bool ParameterBlobSize(const uint8_t* data, uint32_t dataLength, uint32_t* blobSize) {
  if (data == nullptr || dataLength < kBlobDigestSize) return false;
  const uint64_t size = AnnouncedBlobSize(LoadLe32(data));
  if (size + kBlobDigestSize != dataLength) return false;
  *blobSize = static_cast<uint32_t>(size);
  return true;
}

int ReadParameterBlob(HostCrypto* host, const char* path, uint8_t* buffer, uint32_t* length) {
  if (host == nullptr || length == nullptr) return 0;
  if (!HostOffers(host, kHostCapabilityDigests) || !HostOffers(host, kHostCapabilityParameterBlobs)) return 0;
  WipedBytes<kBlobFileCapacity> file;
  uint32_t fileSize = 0;
  if (!ReadUpTo(path, file.bytes, kBlobFileCapacity, &fileSize)) return 0;
  const uint8_t* data = file.bytes;
  uint32_t dataLength = fileSize;
  const char* protection = ProtectionIfOn(host);
  if (protection != nullptr &&
      !OpenProtectionEnvelope(host, protection, file.bytes, fileSize, &data, &dataLength)) {
    return 0;
  }
  uint32_t blobSize = 0;
  if (!VerifiedBlob(host, data, dataLength, &blobSize)) return 0;
  return DeliverBlob(data, blobSize, buffer, length);
}

int WriteParameterBlob(HostCrypto* host, const char* path, const uint8_t* bytes, uint32_t length) {
  if (host == nullptr || (bytes == nullptr && length != 0)) return 0;
  if (!HostOffers(host, kHostCapabilityDigests)) return 0;
  const uint64_t plainSize = uint64_t{length} + kBlobDigestSize;
  const uint64_t fileSize = ProtectionIfOn(host) != nullptr ? HostEnvelopeSize(plainSize) : plainSize;
  if (fileSize > kBlobFileCapacity) return 0;
  WipedBuffer form(static_cast<size_t>(plainSize));
  if (form.data() == nullptr) return 0;
  if (length != 0) std::memcpy(form.data(), bytes, length);
  if (host->HostDigest(form.data(), length, nullptr, kBlobDigestSize, form.data() + length) != 0) return 0;
  return WritePlainOrWrapped(host, kEnvelopedWrapper, path, form.data(), static_cast<uint32_t>(plainSize)) ? 1
                                                                                                            : 0;
}

}  // namespace parameter_files
