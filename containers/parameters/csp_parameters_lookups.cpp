// The lookups in the built-in tables.
#include <cstring>
#include <initializer_list>

#include "containers/parameters/csp_parameters.h"
#include "containers/parameters/standard_curves.h"
#include "containers/parameters/standard_dke.h"
#include "crypto/kalyna/gf_tables.h"

static_assert(sizeof(SBoxSet) == sizeof(StandardSBoxSet));

int CSPParameters::GetStandardCurve(uint32_t polynomialBasis, uint32_t index, CurveParameters* curve,
                                    CurveBasePoint* point) {
  const StandardCurve* standard = StandardCurveAt(polynomialBasis, index);
  if (standard == nullptr || curve == nullptr || point == nullptr) return 0;
  *curve = standard->curve;
  *point = standard->point;
  return 1;
}

void CSPParameters::SetCryptoLibrary(HostCrypto* host) { hostCrypto = host; }

int CSPParameters::GetStandardCurveInfo(uint32_t polynomialBasis, uint32_t index, uint32_t* nBits, char* name,
                                        char* identifier) {
  const StandardCurve* standard = StandardCurveAt(polynomialBasis, index);
  if (standard == nullptr) return 0;
  if (nBits != nullptr) *nBits = standard->point.nBits;
  if (name != nullptr) std::memcpy(name, standard->name, std::strlen(standard->name) + 1);
  if (identifier != nullptr) std::memcpy(identifier, standard->identifier, std::strlen(standard->identifier) + 1);
  return 1;
}

int CSPParameters::FindStandardCurve(const char* identifier, uint32_t* polynomialBasis, uint32_t* index) {
  if (identifier == nullptr) return 0;
  for (uint32_t basis : {1u, 0u}) {
    const StandardCurve* standard;
    for (uint32_t i = 0; (standard = StandardCurveAt(basis, i)) != nullptr; ++i) {
      if (std::strcmp(standard->identifier, identifier) != 0) continue;
      if (polynomialBasis != nullptr) *polynomialBasis = basis;
      if (index != nullptr) *index = i;
      return 1;
    }
  }
  return 0;
}

int CSPParameters::GetStandardDKE(uint32_t index, DKE* table) {
  const uint8_t* standard = StandardDKEAt(index);
  if (standard == nullptr || table == nullptr) return 0;
  std::memcpy(table->packed, standard, sizeof(table->packed));
  return 1;
}

int CSPParameters::IsStandardSBoxSet(const SBoxSet* set) {
  return set != nullptr && std::memcmp(set->sBoxes, StandardSBoxSet, sizeof(set->sBoxes)) == 0 ? 1 : 0;
}

int CSPParameters::IsStandardSBoxSetEx(const SBoxSet* set) { return IsStandardSBoxSet(set); }
