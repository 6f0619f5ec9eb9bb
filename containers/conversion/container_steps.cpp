// Reading a container into a key store, and encoding the new one.
#include "common/byte_order.h"
#include "containers/conversion/conversion_context.h"

namespace {

// The container attributes a store carries, with their store types.
struct CarriedAttribute {
  // The type under which LoadEntry stores the value that it found under oid.
  uint32_t type;
  const char* oid;
};
constexpr CarriedAttribute kCarried[] = {
    {kStoreAttribute1, kContainerAttributeOid1},
    {kStoreAttribute2, kContainerAttributeOid2},
    {kStoreMarker, kCompactContainerMarker},
};

// Stores the container option as attribute 5 when it is nonzero.
bool StoreContainerValue(DravonObject* attributes, DravonObject* store, bool* stored) {
  uint32_t value = 0;
  // An unreadable or zero option is no failure: the answer is true with stored unchanged, which
  // lets LoadKeyStore try again later.
  if (DravonGetContainerValue(attributes, &value) != kDravonOk || value == 0) return true;
  uint8_t bytes[4];
  // The byte order is fixed as little-endian: a value of 0x0102 is stored as 02 01 00 00.
  StoreLe32(bytes, value);
  const DravonBlob blob = {4, bytes};
  *stored = true;
  return DravonSetAttribute(store, kStoreContainerOption, &blob) == kDravonOk;
}

}  // namespace

// Keys go before attributes because OpenContainerKey may switch c.password, and the attribute
// reads below use the password it settled on.
bool VTokNerit1CPKI::LoadEntry(Conversion& c, DravonObject* attributes, DravonObject* store, DravonObject* entry) {
  uint32_t keys = 0;
  // An entry whose key count cannot be read is treated as having no keys; its attributes are still
  // carried over.
  if (DravonEntryGetKeyCount(entry, &keys) != kDravonOk) keys = 0;
  for (uint32_t index = 0; index < keys; ++index) {
    DravonRef locked;
    DravonRef reference;
    uint32_t hasReference = 0;
    uint8_t value[kDravonReferenceSize] = {};
    if (DravonEntryGetKey(entry, index, locked.Out(), &hasReference, reference.Out()) != kDravonOk || !locked) {
      return false;
    }
    // A nonzero flag demands a reference object with a readable value. Without the flag, the store
    // is given the zeros set above.
    if (hasReference != 0 && (!reference || DravonGetReferenceValue(reference.get(), value) != kDravonOk)) {
      return false;
    }
    reference.Reset();  // also one handed out with a zero flag
    DravonRef key = OpenContainerKey(c, locked.get());
    locked.Reset();
    if (!key || DravonStoreAddKey(store, key.get(), hasReference, value) != kDravonOk) return false;
  }
  for (const CarriedAttribute& carried : kCarried) {
    DravonBuffer value(c.library);
    // A missing or unreadable attribute is passed over, while a store that refuses one fails the
    // load.
    if (DravonGetEntryAttribute(attributes, c.password, entry, carried.oid, value.Out()) != kDravonOk) continue;
    if (DravonSetAttribute(store, carried.type, &value.blob()) != kDravonOk) return false;
  }
  return true;
}

// Returns an empty reference on failure, and a container without entries counts as one. On return
// c.password may be the container password, and later steps of the same conversion then use it.
DravonRef VTokNerit1CPKI::LoadKeyStore(Conversion& c, const uint8_t* data, uint32_t size) {
  DravonRef attributes = Create(c.library, kDravonContainerAttributesClass);
  const DravonBlob in = {size, const_cast<uint8_t*>(data)};
  uint32_t entries = 0;
  if (!attributes || DravonDecode(attributes.get(), &in) != kDravonOk ||
      DravonGetEntryCount(attributes.get(), &entries) != kDravonOk || entries == 0) {
    return DravonRef();
  }
  DravonRef store = Create(c.library, kDravonKeyStoreClass);
  bool optionStored = false;
  if (!store || !StoreContainerValue(attributes.get(), store.get(), &optionStored)) return DravonRef();
  for (uint32_t index = 0; index < entries; ++index) {
    DravonRef entry;
    // An entry that cannot be fetched is skipped, but one that is fetched and then fails to load
    // ends the whole load, so no store with only part of that entry's keys is returned.
    if (DravonGetEntry(attributes.get(), index, entry.Out()) != kDravonOk || !entry) continue;
    if (!LoadEntry(c, attributes.get(), store.get(), entry.get())) return DravonRef();
  }
  // Runs only if the first try stored nothing, and so picks up an option that reads as nonzero
  // only after the entries have been gone through.
  if (!optionStored && !StoreContainerValue(attributes.get(), store.get(), &optionStored)) return DravonRef();
  return store;
}

// Each call uses a fresh attributes object for a single value. An option of 0 means none and is
// not set.
bool VTokNerit1CPKI::AddContainerAttribute(Conversion& c, DravonObject* list, uint32_t option, const char* oid,
                                           const DravonBlob& value) {
  DravonRef attributes = Create(c.library, kDravonContainerAttributesClass);
  return attributes && (option == 0 || DravonSetOption(attributes.get(), option) == kDravonOk) &&
         DravonAddAttribute(attributes.get(), c.password, list, oid, &value) == kDravonOk;
}

// The option counts only together with protect: with protect false, even a nonzero option is
// ignored and no password is set. A successful encode that yields no data is still reported as a
// failure.
bool VTokNerit1CPKI::EncodeContainer(Conversion& c, DravonObject* list, bool protect, uint32_t option,
                                     DravonBuffer* out) {
  DravonRef encoder = Create(c.library, kDravonContainerEncoderClass);
  if (!encoder || DravonSetKeyList(encoder.get(), list) != kDravonOk) return false;
  if (protect && ((option != 0 && DravonSetOption(encoder.get(), option) != kDravonOk) ||
                  DravonSetProtection(encoder.get(), c.password) != kDravonOk)) {
    return false;
  }
  return DravonEncode(encoder.get(), out->Out()) == kDravonOk && out->data() != nullptr;
}
