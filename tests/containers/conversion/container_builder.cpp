/*
 * Turns a ContainerSpec into encoded container bytes by driving the library's objects from the
 * inside out. Parameters go into a private key, the key is protected under its password and added
 * to a key list, and the entry's attributes are put on that list before the encoder takes it.
 * Option and protection are set on the encoder last, just before encoding. A failing step shows as
 * an empty reference or false and ends in an empty result, so callers check for emptiness.
 */
#include "tests/containers/conversion/container_builder.h"

#include "containers/parameters/standard_curves.h"
#include "containers/parameters/standard_dke.h"

namespace {

DravonRef Make(DravonInterface* library, DravonClass type) {
  DravonRef object;
  DravonCreateObject(library, type, object.Out());
  return object;
}

// The pointer leads into the spec's own vector, so the spec must outlive the call that receives
// it.
const uint8_t* DkeOrNone(const std::optional<std::vector<uint8_t>>& dke) {
  return dke ? dke->data() : nullptr;
}

// A setter that fails resets the reference, which MakeKey then sees as a failure.
DravonRef MakeParams(DravonInterface* library, const ParamSpec& spec) {
  DravonRef params;
  switch (spec.kind) {
    case ParamSpec::kExplicit:
      params = Make(library, kDravonExplicitParametersClass);
      if (DravonSetExplicit(params.get(), &spec.curve, &spec.point, DkeOrNone(spec.dke)) != 0) params.Reset();
      break;
    case ParamSpec::kStandard:
      params = Make(library, kDravonExplicitParametersClass);
      if (DravonSetStandard(params.get(), spec.index, DkeOrNone(spec.dke)) != 0) params.Reset();
      break;
    case ParamSpec::kNamed:
      params = Make(library, kDravonNamedParametersClass);
      if (DravonSetByOid(params.get(), spec.oid.c_str(), DkeOrNone(spec.dke)) != 0) params.Reset();
      break;
    case ParamSpec::kBlob: {
      params = Make(library, kDravonParameterBlobClass);
      // The blob's data pointer is not const, hence the const_cast on the spec's bytes.
      const DravonBlob blob = {static_cast<uint32_t>(spec.blob.size()), const_cast<uint8_t*>(spec.blob.data())};
      if (DravonSetBlob(params.get(), &blob) != 0) params.Reset();
      break;
    }
  }
  return params;
}

DravonRef MakeKey(DravonInterface* library, const KeySpec& spec) {
  DravonRef params = MakeParams(library, spec.params);
  DravonRef key = Make(library, kDravonPrivKeyClass);
  if (!params || !key) return DravonRef();
  int answer;
  // In blob form the bytes and parameters go in through the key's parameters view; otherwise they
  // are set directly as key data. A view that cannot be had counts as a failure (answer 1).
  if (spec.blobForm) {
    DravonRef view;
    DravonQueryInterface(key.get(), kDravonKeyParametersView, view.Out());
    const DravonBlob blob = {static_cast<uint32_t>(spec.bytes.size()), const_cast<uint8_t*>(spec.bytes.data())};
    answer = view ? DravonSetParameters(view.get(), &blob, params.get()) : 1;
  } else {
    answer = DravonSetKeyData(key.get(), spec.bytes.data(), static_cast<uint32_t>(spec.bytes.size()), params.get());
  }
  // The key's own DKE table is separate from the one in its parameters and is put on after the key
  // has both bytes and parameters.
  if (answer != 0 || (spec.dke && DravonPutDKE(key.get(), spec.dke->data()) != 0)) return DravonRef();
  return key;
}

bool AddKey(DravonInterface* library, DravonObject* list, const KeySpec& spec) {
  DravonRef key = MakeKey(library, spec);
  DravonRef locked = Make(library, kDravonProtectedKeyClass);
  // The mode is set before protecting, and the || chain stops at the first step that fails.
  if (!key || !locked || DravonSetMode(locked.get(), spec.method) != 0 ||
      DravonProtect(locked.get(), key.get(), spec.password.c_str()) != 0) {
    return false;
  }
  DravonRef reference;
  if (spec.reference) {
    reference = Make(library, kDravonKeyReferenceClass);
    if (DravonSetReferenceValue(reference.get(), spec.reference->data()) != 0) return false;
  }
  // Without a reference in the spec an empty one is passed along.
  return DravonListAddKey(list, locked.get(), reference.get()) == 0;
}

}  // namespace

std::vector<uint8_t> BuildContainer(DravonInterface* library, const ContainerSpec& spec) {
  DravonRef encoder = Make(library, kDravonContainerEncoderClass);
  for (const EntrySpec& entry : spec.entries) {
    DravonRef list = Make(library, kDravonKeyListClass);
    for (const KeySpec& key : entry.keys) {
      if (!AddKey(library, list.get(), key)) return {};
    }
    for (const auto& [oid, value] : entry.attributes) {
      // Each attribute goes through an attributes object of its own, while the list gathers them
      // all.
      DravonRef attributes = Make(library, kDravonContainerAttributesClass);
      const DravonBlob blob = {static_cast<uint32_t>(value.size()), const_cast<uint8_t*>(value.data())};
      if (DravonAddAttribute(attributes.get(), spec.attributePassword.c_str(), list.get(), oid.c_str(), &blob) != 0) {
        return {};
      }
    }
    if (DravonSetKeyList(encoder.get(), list.get()) != 0) return {};
  }
  if (spec.option != 0 && DravonSetOption(encoder.get(), spec.option) != 0) return {};
  if (spec.protection && DravonSetProtection(encoder.get(), spec.protection->c_str()) != 0) return {};
  DravonBuffer out(library);
  if (DravonEncode(encoder.get(), out.Out()) != 0) return {};
  // The bytes are copied because out goes away with this function.
  return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

ParamSpec StandardCurveParams(uint32_t index) {
  ParamSpec spec;
  // The first argument picks the table: 1 is polynomial basis, 0 normal basis.
  const StandardCurve* standard = StandardCurveAt(1, index);
  spec.curve = standard->curve;
  spec.point = standard->point;
  return spec;
}

std::vector<uint8_t> StandardDke(uint32_t index) {
  const uint8_t* table = StandardDKEAt(index);
  return std::vector<uint8_t>(table, table + 64);
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // Steps by 7 and wraps at 256: size 3 with seed 1 gives 1, 8, 15.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}
