// Replacing domain parameters by a reference and restoring them.
#include <cstring>

#include "containers/conversion/conversion_context.h"
#include "containers/parameters/builtin_parameter_blob.h"
#include "containers/parameters/named_curve_571.h"
#include "containers/parameters/standard_curves.h"

namespace {

// The bytes of CurveBasePoint that name a curve: p and n, not nBits.
constexpr size_t kComparedPointBytes = offsetof(CurveBasePoint, nBits);
// SameCurve compares raw bytes up to nBits, so a change in the layout of CurveBasePoint would
// alter what is compared; this stops the build instead.
static_assert(kComparedPointBytes == 152);

// Points that differ only in nBits count as the same. The curve parameters must match in every
// byte.
bool SameCurve(const CurveParameters& curve, const CurveBasePoint& point, const CurveParameters& other,
               const CurveBasePoint& otherPoint) {
  return std::memcmp(&curve, &other, sizeof(CurveParameters)) == 0 &&
         std::memcmp(&point, &otherPoint, kComparedPointBytes) == 0;
}

// Searches the standard curves first, then the one named curve. The result is empty when nothing
// matches, and CompactKey then fails.
DravonRef Referenced(DravonInterface* library, const CurveParameters& curve, const CurveBasePoint& point,
                     const uint8_t* dkeOrNone) {
  for (uint32_t index = 0;; ++index) {
    // The index of the match is what DravonSetStandard receives, so the order of this table must
    // agree with the library's numbering.
    const StandardCurve* standard = StandardCurveAt(1, index);
    if (standard == nullptr) break;
    if (!SameCurve(curve, point, standard->curve, standard->point)) continue;
    DravonRef reference = Create(library, kDravonExplicitParametersClass);
    if (reference && DravonSetStandard(reference.get(), index, dkeOrNone) != kDravonOk) reference.Reset();
    // The first match ends the search even if its reference could not be made; the named curve is
    // then not tried.
    return reference;
  }
  if (!SameCurve(curve, point, kNamedCurve571, kNamedCurve571Point)) return DravonRef();
  DravonRef named = Create(library, kDravonNamedParametersClass);
  if (named && DravonSetByOid(named.get(), kNamedCurve571Oid, dkeOrNone) != kDravonOk) named.Reset();
  return named;
}

// Recognises a single parameter blob, by its exact content, and replaces it by its OID without a
// DKE.
DravonRef NamedBlob(DravonInterface* library, DravonObject* parameters) {
  DravonRef view;
  if (DravonQueryInterface(parameters, kDravonParameterBlobView, view.Out()) != kDravonOk || !view) {
    return DravonRef();
  }
  DravonBuffer blob(library);
  // The size is compared first, so memcmp never reads past a shorter blob.
  if (DravonGetBlob(view.get(), blob.Out()) != kDravonOk || blob.size() != kBuiltinParameterBlobSize ||
      std::memcmp(blob.data(), kBuiltinParameterBlob, kBuiltinParameterBlobSize) != 0) {
    return DravonRef();
  }
  DravonRef named = Create(library, kDravonNamedParametersClass);
  if (named && DravonSetByOid(named.get(), kBuiltinParameterBlobOid, nullptr) != kDravonOk) named.Reset();
  return named;
}

}  // namespace

DravonRef VTokNerit1CPKI::CompressDomainParameters(Conversion& c, DravonObject* parameters) {
  CurveParameters curve = {};
  CurveBasePoint point = {};
  uint8_t dke[kDravonDKESize];
  // If the call leaves the table unwritten, it compares as standard below and no DKE goes into the
  // reference.
  FillStandardDKE(dke);
  const int answer = DravonGetExplicit(parameters, &curve, &point, dke);
  if (answer == kDravonOk) return Referenced(c.library, curve, point, IsStandardDKE(dke) ? nullptr : dke);
  if (answer == kDravonBlobForm) return NamedBlob(c.library, parameters);
  return DravonRef();
}

// There are three outcomes: false is a failure, true with expanded set gives the replacement, and
// true with expanded empty means the parameters stay as they are. ExpandKey relies on telling the
// last two apart.
bool VTokNerit1CPKI::ExpandDomainParameters(Conversion& c, DravonObject* parameters, DravonRef* expanded) {
  DravonRef named;
  const int answer = DravonQueryInterface(parameters, kDravonNamedParametersView, named.Out());
  // Parameters without the named view have no name to resolve, which is not an error.
  if (answer == kDravonNotSupported) return true;
  if (answer != kDravonOk || !named) return false;
  uint32_t isNamed = 0;
  if (DravonIsNamed(named.get(), &isNamed) != kDravonOk) return false;
  if (isNamed == 0) return true;
  char oid[kDravonOidSize] = {};
  uint8_t dke[kDravonDKESize];
  FillStandardDKE(dke);
  if (DravonGetNamed(named.get(), oid, dke) != kDravonOk) return false;
  // Forces an end to the string, so the comparisons below stay inside the array even if all of it
  // was filled.
  oid[kDravonOidSize - 1] = '\0';
  if (std::strcmp(oid, kNamedCurve571Oid) == 0) {
    *expanded = Create(c.library, kDravonExplicitParametersClass);
    return *expanded && DravonSetExplicit(expanded->get(), &kNamedCurve571, &kNamedCurve571Point,
                                          IsStandardDKE(dke) ? nullptr : dke) == kDravonOk;
  }
  if (std::strcmp(oid, kBuiltinParameterBlobOid) == 0) {
    *expanded = Create(c.library, kDravonParameterBlobClass);
    const DravonBlob blob = {kBuiltinParameterBlobSize, const_cast<uint8_t*>(kBuiltinParameterBlob)};
    // The DKE read above does not go into the blob, just as NamedBlob passes none when it makes
    // the name.
    return *expanded && DravonSetBlob(expanded->get(), &blob) == kDravonOk;
  }
  // An OID that is neither of the two is left unexpanded, and the key keeps its name.
  return true;
}
