// CSPParameters: the domain-parameter service. It answers lookups in the
// built-in tables (the fifteen standard DSTU 4145-2002 curves, ten GOST
// 28147-89 substitution tables, the standard DSTU 7624:2014 S-box set) and
// reads and writes parameter files (containers/files/parameter_files.h).
//
// A user makes one for the length of an operation, calls its operations and
// destroys it. The 28 operations stand in the order of the service's binary
// interface and answer 1 for success and 0 for failure; the operations that
// need the host's crypto answer 0 until SetCryptoLibrary hands it in. The
// tables are constant: any number of threads may use objects at once, but
// an object must not be handed a new host while another thread uses it.
#pragma once

#include <cstdint>

#include "containers/files/host_crypto.h"
#include "include/vtoknerit1c.h"

class CSPParameters final {
 public:
  CSPParameters() = default;
  ~CSPParameters() = default;  // releases nothing; the host's object is not ours
  CSPParameters(const CSPParameters&) = delete;
  CSPParameters& operator=(const CSPParameters&) = delete;

  virtual int ReadDKEText(const char* path, DKE* table);
  virtual int ReadCurveText(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);
  virtual int ReadCurveTextEx(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);
  // A nonzero polynomialBasis selects the polynomial-basis curves (index 0
  // to 9), zero the normal-basis curves (0 to 4); another index answers 0
  // with both outputs untouched.
  virtual int GetStandardCurve(uint32_t polynomialBasis, uint32_t index, CurveParameters* curve,
                               CurveBasePoint* point);
  // Replaces the host interface; none (nullptr) turns the host's forms off.
  virtual void SetCryptoLibrary(HostCrypto* host);
  virtual int ReadProtectedValue64(const char* path, uint8_t* value);
  virtual int ReadCheckedValue64(const char* path, uint8_t* value);
  // table may be nullptr.
  virtual int ReadCurveFile(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);
  virtual int ReadProtectedCurve(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table);
  virtual int WriteProtectedValue64(const char* path, const uint8_t* value);
  virtual int WriteCheckedValue64(const char* path, const uint8_t* value);
  virtual int WriteCurveFile(const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                             const DKE* table);
  virtual int WriteProtectedCurve(const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                                  const DKE* table);
  // Each output may be nullptr; name and identifier take 128 bytes each
  // (code page 1251, terminated by a zero byte).
  virtual int GetStandardCurveInfo(uint32_t polynomialBasis, uint32_t index, uint32_t* nBits, char* name,
                                   char* identifier);
  // The curve whose identifier equals the text exactly. Outputs may be nullptr.
  virtual int FindStandardCurve(const char* identifier, uint32_t* polynomialBasis, uint32_t* index);
  // Table 0 (DefaultDKE) to 9; another index answers 0, the output untouched.
  virtual int GetStandardDKE(uint32_t index, DKE* table);
  virtual int ReadDKEBinary(const char* path, DKE* table);
  virtual int WriteDKEBinary(const char* path, const DKE* table);
  virtual int WriteCurveDigestFile(const char* path, const CurveParameters* curve, const CurveBasePoint* point);
  virtual int ReadSBoxSet(const char* path, SBoxSet* set);
  virtual int WriteSBoxSet(const char* path, const SBoxSet* set);
  virtual int WriteSBoxSetEx(const char* path, const SBoxSet* set);
  virtual int ReadSBoxSetChecked(const char* path, SBoxSet* set);
  virtual int ReadSBoxSetCheckedEx(const char* path, SBoxSet* set);
  // 1 when all 1024 bytes equal the standard set.
  virtual int IsStandardSBoxSet(const SBoxSet* set);
  virtual int IsStandardSBoxSetEx(const SBoxSet* set);
  virtual int ReadParameterBlob(const char* path, uint8_t* buffer, uint32_t* length);
  virtual int WriteParameterBlob(const char* path, const uint8_t* bytes, uint32_t length);

 private:
  HostCrypto* hostCrypto = nullptr;
};
