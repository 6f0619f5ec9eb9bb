// What one conversion carries from step to step (internal to the
// conversion's units).
#pragma once

#include <cstring>

#include "common/secure_wipe.h"
#include "containers/container_password.h"
#include "containers/conversion/vtoknerit1c_pki.h"
#include "containers/parameters/standard_dke.h"

// The interface, loaded once, and the password the conversion protects and
// reads with: the stored one, or the container password from the moment a
// key opened only with it. The object's stored password is never changed.
struct VTokNerit1CPKI::Conversion {
  DravonInterface* library;
  const char* password;
};

// A key that a step hands out, with its reference.
struct VTokNerit1CPKI::KeyOut {
  DravonRef key;
  uint32_t hasReference = 0;
  uint8_t reference[kDravonReferenceSize] = {};
};

inline bool IsStandardDKE(const uint8_t* dke) { return std::memcmp(dke, StandardDKEAt(0), kDravonDKESize) == 0; }

// A DKE buffer filled with the standard table before a call that may leave
// it unwritten.
inline void FillStandardDKE(uint8_t* dke) { std::memcpy(dke, StandardDKEAt(0), kDravonDKESize); }

// A new object of that class, or none.
inline DravonRef Create(DravonInterface* library, DravonClass type) {
  DravonRef object;
  if (DravonCreateObject(library, type, object.Out()) != kDravonOk) object.Reset();
  return object;
}
