// S-box sets: the enveloped set (1089 bytes) and the checksummed file (2052).
#include <cstring>

#include "common/byte_order.h"
#include "containers/files/file_io.h"
#include "containers/files/parameter_files.h"
#include "containers/files/record_bytes.h"
#include "containers/files/sbox_check.h"
#include "containers/files/wiped_buffer.h"
#include "containers/files/wrapped_files.h"
#include "containers/settings.h"

namespace parameter_files {

namespace {

// The checksummed file: 2048 bytes, the set in the first 1024, then the
// checksum of the 2048.
constexpr uint32_t kChecksummedBytes = 2048;

// Ties the file size to the host's envelope size for 1024 bytes of content; a change to either
// stops the build instead of shifting the format.
static_assert(HostEnvelopeSize(kSBoxSetBytes) == kEnvelopedSBoxSetSize);
static_assert(kChecksummedBytes + 4 == kChecksummedSBoxFileSize);

}  // namespace

// Leaves set untouched on every failure, unlike ReadSBoxSetChecked. While file protection is on,
// the file may hold this envelope inside a second one, which ReadPlainOrWrapped removes first.
int ReadSBoxSet(HostCrypto* host, const char* path, SBoxSet* set) {
  if (host == nullptr || set == nullptr) return 0;
  if (!HostOffers(host, kHostCapabilityEnvelopes)) return 0;
  WipedBytes<kEnvelopedSBoxSetSize> envelope;
  if (!ReadPlainOrWrapped(host, kEnvelopedWrapper, path, envelope.bytes, kEnvelopedSBoxSetSize)) return 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  // The length must be exactly 1024 before CheckSBoxSet or the copy reads data, as both go through
  // the full set. The || chain keeps that order.
  if (host->HostOpenEnvelope(envelope.bytes, kEnvelopedSBoxSetSize, &data, &length, 0, nullptr, kSBoxSetKey,
                             kHostKeySize) != 0 ||
      data == nullptr || length != kSBoxSetBytes || !CheckSBoxSet(data)) {
    return 0;
  }
  std::memcpy(set->sBoxes, data, kSBoxSetBytes);
  return 1;
}

// The set is checked before the host is asked for anything, so a set that the readers would refuse
// is never written.
int WriteSBoxSet(HostCrypto* host, const char* path, const SBoxSet* set) {
  if (host == nullptr || set == nullptr) return 0;
  if (!CheckSBoxSet(&set->sBoxes[0][0]) || !HostOffers(host, kHostCapabilityEnvelopes)) return 0;
  WipedBytes<kEnvelopedSBoxSetSize> envelope;
  if (host->HostMakeEnvelope(&set->sBoxes[0][0], kSBoxSetBytes, envelope.bytes, kEnvelopedSBoxSetSize, 0, nullptr,
                             kSBoxSetKey, kHostKeySize, 0, kHostHashSize, kHostHashSize) != 0) {
    return 0;
  }
  return WritePlainOrWrapped(host, kEnvelopedWrapper, path, envelope.bytes, kEnvelopedSBoxSetSize) ? 1 : 0;
}

int ReadSBoxSetChecked(HostCrypto* host, const char* path, SBoxSet* set) {
  if (set == nullptr) return 0;
  // Zeroed ahead of the host test, so every failure with a non-null set leaves zeros rather than
  // the caller's old contents.
  std::memset(set, 0, sizeof(*set));
  if (host == nullptr) return 0;
  WipedBytes<kChecksummedSBoxFileSize> file;
  // The checksum covers all 2048 bytes and is stored little-endian at offset 2048. Bytes 1024 to
  // 2047 count towards it but are neither examined otherwise nor copied out.
  if (!ReadExact(path, file.bytes, kChecksummedSBoxFileSize) ||
      host->HostChecksum(file.bytes, kChecksummedBytes) != LoadLe32(file.bytes + kChecksummedBytes) ||
      !CheckSBoxSet(file.bytes)) {
    return 0;
  }
  std::memcpy(set->sBoxes, file.bytes, kSBoxSetBytes);
  return 1;
}

}  // namespace parameter_files
