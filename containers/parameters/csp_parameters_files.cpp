// The parameter-file operations, each handing the host interface to its form.
#include "containers/files/parameter_files.h"
#include "containers/parameters/csp_parameters.h"

int CSPParameters::ReadDKEText(const char* path, DKE* table) { return parameter_files::ReadDKEText(path, table); }

int CSPParameters::ReadCurveText(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  return parameter_files::ReadCurveText(path, curve, point, table);
}

int CSPParameters::ReadCurveTextEx(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  return parameter_files::ReadCurveText(path, curve, point, table);
}

int CSPParameters::ReadProtectedValue64(const char* path, uint8_t* value) {
  return parameter_files::ReadProtectedValue64(hostCrypto, path, value);
}

int CSPParameters::ReadCheckedValue64(const char* path, uint8_t* value) {
  return parameter_files::ReadCheckedValue64(hostCrypto, path, value);
}

int CSPParameters::ReadCurveFile(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  return parameter_files::ReadCurveFile(hostCrypto, path, curve, point, table);
}

int CSPParameters::ReadProtectedCurve(const char* path, CurveParameters* curve, CurveBasePoint* point,
                                      DKE* table) {
  return parameter_files::ReadProtectedCurve(hostCrypto, path, curve, point, table);
}

int CSPParameters::WriteProtectedValue64(const char* path, const uint8_t* value) {
  return parameter_files::WriteProtectedValue64(hostCrypto, path, value);
}

int CSPParameters::WriteCheckedValue64(const char* path, const uint8_t* value) {
  return parameter_files::WriteCheckedValue64(hostCrypto, path, value);
}

int CSPParameters::WriteCurveFile(const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                                  const DKE* table) {
  return parameter_files::WriteCurveFile(hostCrypto, path, curve, point, table);
}

int CSPParameters::WriteProtectedCurve(const char* path, const CurveParameters* curve, const CurveBasePoint* point,
                                       const DKE* table) {
  return parameter_files::WriteProtectedCurve(hostCrypto, path, curve, point, table);
}

int CSPParameters::ReadDKEBinary(const char* path, DKE* table) { return parameter_files::ReadDKEBinary(path, table); }

int CSPParameters::WriteDKEBinary(const char* path, const DKE* table) {
  return parameter_files::WriteDKEBinary(path, table);
}

int CSPParameters::WriteCurveDigestFile(const char* path, const CurveParameters* curve,
                                        const CurveBasePoint* point) {
  return parameter_files::WriteCurveDigestFile(hostCrypto, path, curve, point);
}

int CSPParameters::ReadSBoxSet(const char* path, SBoxSet* set) {
  return parameter_files::ReadSBoxSet(hostCrypto, path, set);
}

int CSPParameters::WriteSBoxSet(const char* path, const SBoxSet* set) {
  return parameter_files::WriteSBoxSet(hostCrypto, path, set);
}

int CSPParameters::WriteSBoxSetEx(const char* path, const SBoxSet* set) {
  return parameter_files::WriteSBoxSet(hostCrypto, path, set);
}

int CSPParameters::ReadSBoxSetChecked(const char* path, SBoxSet* set) {
  return parameter_files::ReadSBoxSetChecked(hostCrypto, path, set);
}

int CSPParameters::ReadSBoxSetCheckedEx(const char* path, SBoxSet* set) {
  return parameter_files::ReadSBoxSetChecked(hostCrypto, path, set);
}

int CSPParameters::ReadParameterBlob(const char* path, uint8_t* buffer, uint32_t* length) {
  return parameter_files::ReadParameterBlob(hostCrypto, path, buffer, length);
}

int CSPParameters::WriteParameterBlob(const char* path, const uint8_t* bytes, uint32_t length) {
  return parameter_files::WriteParameterBlob(hostCrypto, path, bytes, length);
}
