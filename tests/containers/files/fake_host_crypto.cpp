/*
 * Answers the host's calls with working ciphers and digests, so that what is written through it
 * reads back and altered data is refused. Apart from the capability query and the protection
 * string, every operation starts in Enter, which counts it and applies its failure switch; those
 * that take a string or a key then get 32 key bytes from KeyOf. HostProtect and HostMakeEnvelope
 * draw their starting counters from the shared nextIv_. Calls that break the rules add to
 * ruleBreaks, and some of them are also answered with a failure.
 */
#include "tests/containers/files/fake_host_crypto.h"

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kupyna/kupyna.h"

namespace {

// Envelope: marker byte, u32 length, 8-byte IV, 20 zero bytes (33 bytes),
// the data enciphered and padded to whole 32-byte blocks, a 32-byte tag.
constexpr uint8_t kEnvelopeMarker = 0xE7;
// The length stands at offset 1 and the IV at offset 5. Data of 67 bytes is padded to 96, which
// makes an envelope of 33 + 96 + 32 = 161 bytes.
constexpr uint32_t kEnvelopeHeader = 33;
constexpr uint32_t kTagSize = 32;

// The digest size must be set before any data goes in. The length is passed in bits, split into a
// low and a high 32-bit word: 64 bytes give 512 and 0.
void Kupyna256(const std::vector<uint8_t>& message, uint8_t* out) {
  KupynaContext* context = KupynaNew();
  const uint32_t bits = 256;
  KupynaSetParam(context, &bits, kKupynaParamHashBits);
  const uint64_t length = uint64_t{message.size()} * 8;
  KupynaUpdate(message.data(), static_cast<uint32_t>(length), static_cast<uint32_t>(length >> 32), context);
  KupynaFinal(context);
  KupynaGetParam(context, out, kKupynaParamValue);
  KupynaFree(context);
}

// The start vector goes in through the same parameter the result is read from, so it has to be set
// before the update. The context is wiped before it is freed because its state depends on the
// data.
void Gost34311(const uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector, uint8_t* out) {
  auto* context = new Gost34311Context();
  Gost34311SetParam(context, dke, kGost34311ParamDke);
  Gost34311SetParam(context, startVector, kGost34311ParamHash);
  Gost34311Update(data, length, context);
  Gost34311Final(context);
  Gost34311GetParam(context, out, kGost34311ParamHash);
  SecureWipe(context, sizeof(*context));
  delete context;
}

// Counter mode over GOST 28147-89: block i of the data is XORed with
// E(iv + i); and the GOST MAC of the plain data.
class GostCipher {
 public:
  GostCipher(const uint8_t* key, const uint8_t* dke) {
    Gost28147SetParam(&context_, key, kGost28147ParamKey);
    Gost28147SetParam(&context_, dke, kGost28147ParamDke);
  }
  ~GostCipher() { SecureWipe(&context_, sizeof(context_)); }

  // XOR undoes itself, so one call enciphers and a second with the same iv deciphers. A last block
  // may be short: with a length of 20, the third round uses only 4 of its 8 gamma bytes.
  void Apply(uint8_t* data, uint32_t length, uint64_t iv) {
    for (uint32_t at = 0; at < length; at += 8) {
      uint8_t gamma[8];
      StoreLe64(gamma, iv + at / 8);
      Gost28147EncryptEcb(gamma, 1, &context_);
      for (uint32_t i = 0; i < 8 && at + i < length; ++i) data[at + i] ^= gamma[i];
    }
  }
  // Works on plain data, so it has to run before Apply when protecting and after it when
  // unprotecting.
  uint32_t Mac(const uint8_t* data, uint32_t length) {
    uint8_t mac[4] = {};
    Gost28147Mac(data, length, &context_);
    Gost28147GetParam(&context_, mac, kGost28147ParamMac);
    return LoadLe32(mac);
  }

 private:
  Gost28147Context context_ = {};
};

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // The bracket 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, which applies
    // the polynomial without a branch. Empty input gives 0.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Counts before looking at the switch, so a call that is made to fail still shows in calls.
bool FakeHostCrypto::Enter(Operation operation) {
  ++calls[operation];
  return !fails[operation];
}

bool FakeHostCrypto::KeyOf(const char* protection, const uint8_t* key, uint8_t* keyBytes) {
  // The two null tests are equal when both string and key are given or when both are missing;
  // either case is a broken rule. An empty string is allowed and gives the digest of no bytes.
  if ((protection == nullptr) == (key == nullptr)) {
    ++ruleBreaks;
    return false;
  }
  if (key != nullptr) {
    std::memcpy(keyBytes, key, kHostKeySize);
  } else {
    Kupyna256(std::vector<uint8_t>(protection, protection + std::strlen(protection)), keyBytes);
  }
  return true;
}

// A capability is asked for by its number in point->nBits, with everything else zero. The
// comparison covers whole structures, so callers must clear them fully. The answer is 0 for an
// offered capability and 1 otherwise.
int FakeHostCrypto::HostQuery(const CurveParameters* curve, const CurveBasePoint* point, uint32_t reserved1,
                              uint32_t reserved2) {
  const CurveParameters zeroCurve = {};
  CurveBasePoint queryPoint = {};
  queryPoint.nBits = point->nBits;
  if (std::memcmp(curve, &zeroCurve, sizeof(zeroCurve)) != 0 ||
      std::memcmp(point, &queryPoint, sizeof(queryPoint)) != 0 || reserved1 != 0 || reserved2 != 0) {
    ++ruleBreaks;
    return 1;
  }
  return offered.count(point->nBits) != 0 ? 0 : 1;
}

const char* FakeHostCrypto::HostProtectionString() {
  return hasProtectionString ? protectionString.c_str() : nullptr;
}

int FakeHostCrypto::HostProtect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                                uint32_t* wordB, uint8_t* iv, uint32_t* wordA, const char* protection,
                                const uint8_t* key) {
  uint8_t keyBytes[kHostKeySize];
  if (!Enter(kProtect) || !KeyOf(protection, key, keyBytes)) return 1;
  const uint8_t zeroIv[kHostIvSize] = {};
  // An IV that is not zero on entry is only counted as a broken rule; the call goes on and
  // overwrites it.
  if (std::memcmp(iv, zeroIv, kHostIvSize) != 0) ++ruleBreaks;
  // The start vector is mixed into the key, so HostUnprotect needs the same one to get the data
  // back.
  for (uint32_t i = 0; i < kHostKeySize; ++i) keyBytes[i] ^= startVector[i];
  GostCipher cipher(keyBytes, dke);
  *wordA = cipher.Mac(data, length);
  *wordB = length;
  const uint64_t counter = nextIv_;
  // Moves on by 2^20 counter values, enough for 8 MiB of data, so that calls up to that size do
  // not share gamma blocks. The first call starts at 1 and the next at 1048577.
  nextIv_ += 1u << 20;
  StoreLe64(iv, counter);
  cipher.Apply(data, length, counter);
  return 0;
}

int FakeHostCrypto::HostUnprotect(uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                                  uint32_t* wordB, const uint8_t* iv, uint32_t wordA, const char* protection,
                                  const uint8_t* key) {
  uint8_t keyBytes[kHostKeySize];
  if (!Enter(kUnprotect) || !KeyOf(protection, key, keyBytes)) return 1;
  if (*wordB != length) return 1;
  for (uint32_t i = 0; i < kHostKeySize; ++i) keyBytes[i] ^= startVector[i];
  GostCipher cipher(keyBytes, dke);
  // The data is deciphered in place before the MAC is compared, so after a mismatch the buffer no
  // longer holds what the caller passed in.
  cipher.Apply(data, length, LoadLe64(iv));
  return cipher.Mac(data, length) == wordA ? 0 : 1;
}

int FakeHostCrypto::HostHash(const uint8_t* data, uint32_t length, const uint8_t* dke, const uint8_t* startVector,
                             uint8_t* hash) {
  if (!Enter(kHash)) return 1;
  Gost34311(data, length, dke, startVector, hash);
  return 0;
}

int FakeHostCrypto::HostVerifyHash(const uint8_t* data, uint32_t length, const uint8_t* dke,
                                   const uint8_t* startVector, const uint8_t* expected) {
  if (!Enter(kVerifyHash)) return 1;
  uint8_t hash[kHostHashSize];
  Gost34311(data, length, dke, startVector, hash);
  return std::memcmp(hash, expected, kHostHashSize) == 0 ? 0 : 1;
}

int FakeHostCrypto::HostDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                               uint8_t* digest) {
  if (!Enter(kDigest)) return 1;
  // Counted but not refused: the digest is still computed, always without a key and at 256 bits.
  if (key != nullptr || digestSize != kHostHashSize) ++ruleBreaks;
  Kupyna256(std::vector<uint8_t>(data, data + length), digest);
  return 0;
}

int FakeHostCrypto::HostVerifyDigest(const uint8_t* data, uint32_t length, const uint8_t* key, uint32_t digestSize,
                                     const uint8_t* expected) {
  if (!Enter(kVerifyDigest)) return 1;
  if (key != nullptr || digestSize != kHostHashSize) ++ruleBreaks;
  uint8_t digest[kHostHashSize];
  Kupyna256(std::vector<uint8_t>(data, data + length), digest);
  return std::memcmp(digest, expected, kHostHashSize) == 0 ? 0 : 1;
}

int FakeHostCrypto::HostMakeEnvelope(const uint8_t* data, uint32_t length, uint8_t* envelope,
                                     uint32_t envelopeSize, uint32_t reserved1, const char* protection,
                                     const uint8_t* key, uint32_t keySize, uint32_t reserved2, uint32_t blockSize,
                                     uint32_t digestSize) {
  uint8_t keyBytes[kHostKeySize];
  if (!Enter(kMakeEnvelope) || !KeyOf(protection, key, keyBytes)) return 1;
  // Unlike the digest calls, a wrong size or argument here also fails the call, before the
  // envelope is touched.
  if (envelopeSize != HostEnvelopeSize(length) || reserved1 != 0 || keySize != 32 || reserved2 != 0 ||
      blockSize != 32 || digestSize != 32) {
    ++ruleBreaks;
    return 1;
  }
  // Clearing everything first supplies the 20 zero bytes of the header and the padding after the
  // data.
  std::memset(envelope, 0, envelopeSize);
  envelope[0] = kEnvelopeMarker;
  StoreLe32(envelope + 1, length);
  StoreLe64(envelope + 5, nextIv_);
  nextIv_ += 1u << 20;
  std::memcpy(envelope + kEnvelopeHeader, data, length);
  // The tag is taken over the key bytes, the header and the plain data, so it must be made before
  // Apply enciphers the data in place.
  std::vector<uint8_t> tagged(keyBytes, keyBytes + kHostKeySize);
  tagged.insert(tagged.end(), envelope, envelope + kEnvelopeHeader + length);
  Kupyna256(tagged, envelope + envelopeSize - kTagSize);
  GostCipher(keyBytes, DefaultDKE).Apply(envelope + kEnvelopeHeader, length, LoadLe64(envelope + 5));
  return 0;
}

int FakeHostCrypto::HostOpenEnvelope(uint8_t* envelope, uint32_t envelopeSize, const uint8_t** data,
                                     uint32_t* dataLength, uint32_t reserved, const char* protection,
                                     const uint8_t* key, uint32_t keySize) {
  uint8_t keyBytes[kHostKeySize];
  if (!Enter(kOpenEnvelope) || !KeyOf(protection, key, keyBytes)) return 1;
  // The key size is 32 with a key and 0 with a protection string, whereas HostMakeEnvelope expects
  // 32 in both cases.
  if (reserved != 0 || keySize != (key != nullptr ? 32u : 0u)) ++ruleBreaks;
  if (envelopeSize < kHostEnvelopeOverhead || envelope[0] != kEnvelopeMarker) return 1;
  const uint32_t length = LoadLe32(envelope + 1);
  // The stored length must account for the exact size of the envelope before it is used as a
  // count: 64 goes with 129 bytes and no other size.
  if (HostEnvelopeSize(length) != envelopeSize) return 1;
  // Deciphers inside the caller's buffer. On success *data points into that same buffer, so it is
  // valid only as long as the envelope is.
  GostCipher(keyBytes, DefaultDKE).Apply(envelope + kEnvelopeHeader, length, LoadLe64(envelope + 5));
  std::vector<uint8_t> tagged(keyBytes, keyBytes + kHostKeySize);
  tagged.insert(tagged.end(), envelope, envelope + kEnvelopeHeader + length);
  uint8_t tag[kTagSize];
  Kupyna256(tagged, tag);
  if (std::memcmp(tag, envelope + envelopeSize - kTagSize, kTagSize) != 0) return 1;
  *data = envelope + kEnvelopeHeader;
  *dataLength = length;
  return 0;
}

uint32_t FakeHostCrypto::HostChecksum(const uint8_t* data, uint32_t length) {
  const bool answers = Enter(kChecksum);
  if (length != 2048) ++ruleBreaks;
  // A checksum has no error code to return, so a failure flips the lowest bit, which can never
  // give the right value.
  return Crc32(data, length) ^ (answers ? 0u : 1u);
}
