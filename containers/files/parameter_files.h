// The parameter files: each operation reads or writes one file form and
// answers 1 for success, 0 for failure. Paths are code page 1251 bytes;
// every path, the text forms' and the binary table's included, is converted
// from code page 1251 to the system's file names before it is opened.
//
// Every operation that takes a host answers 0 at once, before any file is
// touched, when host is nullptr. While the host's file protection is on
// (capability 12 and a non-empty protection string), writers wrap their
// forms (protected or enveloped file) and readers take the plain form
// first, the wrapped one second; plain files written before protection was
// turned on stay readable. Readers leave their outputs untouched on failure,
// except where stated. Work buffers that held file contents are wiped.
//
// A write replaces the file in one step (a temporary file beside it, then a
// rename): a failed write leaves a previous file as it was.
#pragma once

#include <cstdint>

#include "containers/files/host_crypto.h"
#include "include/vtoknerit1c.h"

namespace parameter_files {

// Plain sizes of the forms.
inline constexpr uint32_t kDKEBinarySize = 64;
inline constexpr uint32_t kProtectedValueSize = 80;
inline constexpr uint32_t kCheckedValueSize = 96;
inline constexpr uint32_t kCheckedCurveSize = 352;
inline constexpr uint32_t kCurveDigestSize = 288;
inline constexpr uint32_t kProtectedCurveSize = 336;
inline constexpr uint32_t kEnvelopedSBoxSetSize = 1089;
inline constexpr uint32_t kChecksummedSBoxFileSize = 2052;
// Largest parameter-blob file, and the blob's digest behind it.
inline constexpr uint32_t kBlobFileCapacity = 4096;
inline constexpr uint32_t kBlobDigestSize = 32;

// Text forms (text_forms.h) of at most 1 MiB. Both zero their outputs as
// soon as the file is open and answer 1 however the numbers read; the curve
// text answers 0 (outputs zeroed) for an m above 608.
int ReadDKEText(const char* path, DKE* table);
int ReadCurveText(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);

// The 64-byte binary form (dke_binary.h); the reader zeroes its output as
// soon as the file is open.
int ReadDKEBinary(const char* path, DKE* table);
int WriteDKEBinary(const char* path, const DKE* table);

// 64-byte values: protected under the file-protection key (80 bytes: data,
// IV, word A, word B), or checked by their hash (96 bytes).
int ReadProtectedValue64(HostCrypto* host, const char* path, uint8_t* value);
int WriteProtectedValue64(HostCrypto* host, const char* path, const uint8_t* value);
int ReadCheckedValue64(HostCrypto* host, const char* path, uint8_t* value);
int WriteCheckedValue64(HostCrypto* host, const char* path, const uint8_t* value);

// Curves with their base point: the checked curve (with a DKE, 352 bytes),
// the curve digest (288 bytes, read with DefaultDKE as its DKE) and the
// protected curve (336 bytes). ReadCurveFile reads a checked curve, and only
// when there is none a curve digest; its table output may be nullptr.
int ReadCurveFile(HostCrypto* host, const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);
int WriteCurveFile(HostCrypto* host, const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                   const DKE* table);
int WriteCurveDigestFile(HostCrypto* host, const char* path, const CurveParameters* curve,
                         const CurveBasePoint* point);
int ReadProtectedCurve(HostCrypto* host, const char* path, CurveParameters* curve, CurveBasePoint* point,
                       DKE* table);
int WriteProtectedCurve(HostCrypto* host, const char* path, const CurveParameters* curve,
                        const CurveBasePoint* point, const DKE* table);

// S-box sets: enveloped under the S-box-set key (1089 bytes), or a
// checksummed file (2052 bytes) that only reads. Only sets that pass
// CheckSBoxSet (sbox_check.h) are written or returned. ReadSBoxSetChecked
// zeroes its output before anything else.
int ReadSBoxSet(HostCrypto* host, const char* path, SBoxSet* set);
int WriteSBoxSet(HostCrypto* host, const char* path, const SBoxSet* set);
int ReadSBoxSetChecked(HostCrypto* host, const char* path, SBoxSet* set);

// Parameter blobs: a blob whose first u32 L makes it 3 * ceil(L/8) + 32
// bytes long, then its 32-byte digest; the file is at most 4096 bytes, and
// only the enveloped form is read while protection is on. With buffer
// nullptr the read stores the blob's size in *length; otherwise *length is
// the buffer's size in and the blob's size out, and a buffer smaller than
// the blob answers 0 with *length as it was. The writer does not check the
// bytes' form; it refuses a length whose file would exceed 4096 bytes.
int ReadParameterBlob(HostCrypto* host, const char* path, uint8_t* buffer, uint32_t* length);
int WriteParameterBlob(HostCrypto* host, const char* path, const uint8_t* bytes, uint32_t length);

// The blob size that a blob file's data of dataLength bytes (blob, then
// digest) announces; false when the data is too short or its length is not
// the announced blob size + 32. Sizes in 64-bit arithmetic.
bool ParameterBlobSize(const uint8_t* data, uint32_t dataLength, uint32_t* blobSize);

}  // namespace parameter_files
