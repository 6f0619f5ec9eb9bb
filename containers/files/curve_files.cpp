// Curves with their base point: checked curve (352 bytes), curve digest
// (288) and protected curve (336).
#include <cstring>

#include "containers/files/parameter_files.h"
#include "containers/files/record_bytes.h"
#include "containers/files/wiped_buffer.h"
#include "containers/files/wrapped_files.h"
#include "containers/settings.h"
#include "crypto/gost/gost28147.h"

namespace parameter_files {

namespace {

// The curve forms: curve at 0, point at 100, DKE at 256; behind them the
// hash (checked curve), the digest (curve digest) or IV, word A and word B
// (protected curve).
constexpr uint32_t kPointAt = kCurveParametersBytes;
constexpr uint32_t kTableAt = kPointAt + kCurveBasePointBytes;
constexpr uint32_t kRecordsEnd = kTableAt + kDKEBytes;  // 320
static_assert(kTableAt == 256 && kRecordsEnd + kProtectionTrailerSize == kProtectedCurveSize);
static_assert(kRecordsEnd + kHostHashSize == kCheckedCurveSize && kTableAt + kHostHashSize == kCurveDigestSize);

void StoreRecords(const CurveParameters& curve, const CurveBasePoint& point, const DKE* table, uint8_t* form) {
  StoreCurveParameters(curve, form);
  StoreCurveBasePoint(point, form + kPointAt);
  if (table != nullptr) std::memcpy(form + kTableAt, table->packed, kDKEBytes);
}

void LoadRecords(const uint8_t* form, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  LoadCurveParameters(form, curve);
  LoadCurveBasePoint(form + kPointAt, point);
  if (table != nullptr) std::memcpy(table->packed, form + kTableAt, kDKEBytes);
}

int ReadCurveDigest(HostCrypto* host, const char* path, CurveParameters* curve, CurveBasePoint* point,
                    DKE* table) {
  if (!HostOffers(host, kHostCapabilityDigests)) return 0;
  WipedBytes<kCurveDigestSize> form;
  if (!ReadPlainOrWrapped(host, kEnvelopedWrapper, path, form.bytes, kCurveDigestSize) ||
      host->HostVerifyDigest(form.bytes, kTableAt, nullptr, kHostHashSize, form.bytes + kTableAt) != 0) {
    return 0;
  }
  LoadRecords(form.bytes, curve, point, nullptr);
  if (table != nullptr) std::memcpy(table->packed, DefaultDKE, kDKEBytes);
  return 1;
}

}  // namespace

int ReadCurveFile(HostCrypto* host, const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  if (host == nullptr || curve == nullptr || point == nullptr) return 0;
  WipedBytes<kCheckedCurveSize> form;
  if (!ReadPlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kCheckedCurveSize)) {
    return ReadCurveDigest(host, path, curve, point, table);
  }
  if (host->HostVerifyHash(form.bytes, kRecordsEnd, DefaultDKE, kZeroStartVector, form.bytes + kRecordsEnd) != 0) {
    return 0;
  }
  LoadRecords(form.bytes, curve, point, table);
  return 1;
}

int WriteCurveFile(HostCrypto* host, const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                   const DKE* table) {
  if (host == nullptr || curve == nullptr || point == nullptr || table == nullptr) return 0;
  WipedBytes<kCheckedCurveSize> form;
  StoreRecords(*curve, *point, table, form.bytes);
  return host->HostHash(form.bytes, kRecordsEnd, DefaultDKE, kZeroStartVector, form.bytes + kRecordsEnd) == 0 &&
                 WritePlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kCheckedCurveSize)
             ? 1
             : 0;
}

int WriteCurveDigestFile(HostCrypto* host, const char* path, const CurveParameters* curve,
                         const CurveBasePoint* point) {
  if (host == nullptr || curve == nullptr || point == nullptr) return 0;
  if (!HostOffers(host, kHostCapabilityDigests)) return 0;
  WipedBytes<kCurveDigestSize> form;
  StoreRecords(*curve, *point, nullptr, form.bytes);
  return host->HostDigest(form.bytes, kTableAt, nullptr, kHostHashSize, form.bytes + kTableAt) == 0 &&
                 WritePlainOrWrapped(host, kEnvelopedWrapper, path, form.bytes, kCurveDigestSize)
             ? 1
             : 0;
}

int ReadProtectedCurve(HostCrypto* host, const char* path, CurveParameters* curve, CurveBasePoint* point,
                       DKE* table) {
  if (host == nullptr || curve == nullptr || point == nullptr || table == nullptr) return 0;
  WipedBytes<kProtectedCurveSize> form;
  if (!ReadPlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kProtectedCurveSize)) return 0;
  if (!UnprotectWithTrailer(host, form.bytes, kRecordsEnd, nullptr, kFileProtectionKey)) return 0;
  LoadRecords(form.bytes, curve, point, table);
  return 1;
}

int WriteProtectedCurve(HostCrypto* host, const char* path, const CurveParameters* curve,
                        const CurveBasePoint* point, const DKE* table) {
  if (host == nullptr || curve == nullptr || point == nullptr || table == nullptr) return 0;
  WipedBytes<kProtectedCurveSize> form;
  StoreRecords(*curve, *point, table, form.bytes);
  return ProtectWithTrailer(host, form.bytes, kRecordsEnd, nullptr, kFileProtectionKey) &&
                 WritePlainOrWrapped(host, kProtectedWrapper, path, form.bytes, kProtectedCurveSize)
             ? 1
             : 0;
}

}  // namespace parameter_files
