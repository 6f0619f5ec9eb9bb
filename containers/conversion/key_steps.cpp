// Opening, re-creating and protecting the keys of a container.
#include <cstring>
#include <utility>

#include "containers/conversion/conversion_context.h"

namespace {

// A key's bytes as GetKeyData or GetParameters gave them, with its
// parameters; the bytes are wiped when it goes.
struct KeyBytes {
  explicit KeyBytes(DravonInterface* library) : blob(library, true) {}
  // Wipes the whole array, not just length bytes, since length is filled in by the library and may
  // not fit the array after a failed read.
  ~KeyBytes() { SecureWipe(data, sizeof(data)); }
  uint8_t data[kDravonKeyDataSize] = {};
  uint32_t length = 0;
  // Tells which form holds the key: blob when true, otherwise data and length. WriteKeyBytes
  // writes the key back in the same form.
  bool inBlob = false;
  DravonBuffer blob;
  DravonRef parameters;
};

// Asks for plain key data first; only the answer kDravonBlobForm leads to the parameters view, and
// other errors fail at once. Success always comes with parameters.
bool ReadKeyBytes(DravonObject* key, KeyBytes* bytes) {
  const int answer = DravonGetKeyData(key, bytes->data, &bytes->length, bytes->parameters.Out());
  // The length is checked here so that WriteKeyBytes never hands on more bytes than data holds.
  if (answer == kDravonOk) return bytes->length <= kDravonKeyDataSize && bytes->parameters;
  if (answer != kDravonBlobForm) return false;
  DravonRef view;
  if (DravonQueryInterface(key, kDravonKeyParametersView, view.Out()) != kDravonOk || !view) return false;
  bytes->inBlob = true;
  return DravonGetParameters(view.get(), bytes->blob.Out(), bytes->parameters.Out()) == kDravonOk &&
         bytes->parameters;
}

// The parameters are passed apart from the bytes because the callers put compressed or expanded
// ones in place of those that were read. A key that could not be filled is dropped, and the result
// is then empty.
DravonRef WriteKeyBytes(DravonInterface* library, const KeyBytes& bytes, DravonObject* parameters) {
  DravonRef key = Create(library, kDravonPrivKeyClass);
  if (!key) return key;
  if (bytes.inBlob) {
    DravonRef view;
    if (DravonQueryInterface(key.get(), kDravonKeyParametersView, view.Out()) != kDravonOk || !view ||
        DravonSetParameters(view.get(), &bytes.blob.blob(), parameters) != kDravonOk) {
      key.Reset();
    }
  } else if (DravonSetKeyData(key.get(), bytes.data, bytes.length, parameters) != kDravonOk) {
    key.Reset();
  }
  return key;
}

// The key's own DKE: 1 present (in dke), 0 none, -1 failed.
int FetchKeyDKE(DravonObject* key, uint8_t dke[kDravonDKESize]) {
  // If the call succeeds without writing the table, dke still holds the standard one instead of
  // uninitialised bytes.
  FillStandardDKE(dke);
  const int answer = DravonFetchDKE(key, dke);
  if (answer == kDravonOk) return 1;
  return answer == kDravonNoDKE ? 0 : -1;
}

// The store's key at index as a private key, with its reference.
bool TakeStoreKey(DravonObject* store, uint32_t index, VTokNerit1CPKI::KeyOut* out) {
  // On failure out may already hold a reference flag and value, so the callers pass a local KeyOut
  // and not their own output.
  DravonRef object;
  if (DravonStoreGetKey(store, index, object.Out(), &out->hasReference, out->reference) != kDravonOk || !object) {
    return false;
  }
  return DravonQueryInterface(object.get(), kDravonPrivKeyView, out->key.Out()) == kDravonOk && out->key;
}

}  // namespace

// Tries c.password in both ways of opening, then the container password in the first way only. The
// result is empty if none opens the key or if the opened object has no private key view.
DravonRef VTokNerit1CPKI::OpenContainerKey(Conversion& c, DravonObject* lockedKey) {
  DravonRef opened;
  if (DravonOpenWithPassword(lockedKey, c.password, opened.Out()) != kDravonOk || !opened) {
    if (DravonOpenWithPassword2(lockedKey, c.password, opened.Out()) != kDravonOk || !opened) {
      // The container password has just been tried as c.password, so another attempt is pointless.
      if (std::strcmp(c.password, kContainerPassword) == 0) return DravonRef();
      if (DravonOpenWithPassword(lockedKey, kContainerPassword, opened.Out()) != kDravonOk || !opened) {
        return DravonRef();
      }
      // A key opened with the container password switches the password for
      // this one conversion only: its later keys, attributes and protection
      // use it; the stored password stays as it was.
      c.password = kContainerPassword;
    }
  }
  DravonRef key;
  if (DravonQueryInterface(opened.get(), kDravonPrivKeyView, key.Out()) != kDravonOk) key.Reset();
  return key;
}

// Rebuilds the key around a short reference to its domain parameters. It fails when they match
// nothing known, whereas ExpandKey passes such a key through. The output is written only at the
// end, so a failure leaves it untouched.
bool VTokNerit1CPKI::CompactKey(Conversion& c, DravonObject* store, uint32_t index, KeyOut* out) {
  KeyOut source;
  KeyBytes bytes(c.library);
  if (!TakeStoreKey(store, index, &source) || !ReadKeyBytes(source.key.get(), &bytes)) return false;
  DravonRef compressed = CompressDomainParameters(c, bytes.parameters.get());
  bytes.parameters.Reset();
  if (!compressed) return false;
  uint8_t dke[kDravonDKESize];
  // The DKE has to be fetched before the source key is released, as the new key does not get it
  // from WriteKeyBytes.
  const int hasDKE = FetchKeyDKE(source.key.get(), dke);
  source.key.Reset();
  if (hasDKE < 0) return false;
  DravonRef key = WriteKeyBytes(c.library, bytes, compressed.get());
  if (!key) return false;
  // The standard table is left out of the compact key; only a differing one is written.
  if (hasDKE == 1 && !IsStandardDKE(dke) && DravonPutDKE(key.get(), dke) != kDravonOk) return false;
  out->key = std::move(key);
  out->hasReference = source.hasReference;
  std::memcpy(out->reference, source.reference, sizeof(out->reference));
  return true;
}

// The reverse of CompactKey, with the same order of steps: read, replace the parameters, fetch the
// DKE, write a new key.
bool VTokNerit1CPKI::ExpandKey(Conversion& c, DravonObject* store, uint32_t index, KeyOut* out) {
  KeyOut source;
  KeyBytes bytes(c.library);
  if (!TakeStoreKey(store, index, &source) || !ReadKeyBytes(source.key.get(), &bytes)) return false;
  DravonRef expanded;
  if (!ExpandDomainParameters(c, bytes.parameters.get(), &expanded)) return false;
  bytes.parameters.Reset();
  // True with nothing in expanded means that there was nothing to replace, so the original key is
  // handed on with its reference.
  if (!expanded) {
    *out = std::move(source);
    return true;
  }
  uint8_t dke[kDravonDKESize];
  const int hasDKE = FetchKeyDKE(source.key.get(), dke);
  source.key.Reset();
  if (hasDKE < 0) return false;
  DravonRef key = WriteKeyBytes(c.library, bytes, expanded.get());
  if (!key) return false;
  // Here a DKE the key has is written back even if it is the standard one.
  if (hasDKE == 1 && DravonPutDKE(key.get(), dke) != kDravonOk) return false;
  out->key = std::move(key);
  out->hasReference = source.hasReference;
  std::memcpy(out->reference, source.reference, sizeof(out->reference));
  return true;
}

// The option and the mode are set before the key is protected. The password is the conversion's
// current one, which OpenContainerKey may have switched.
DravonRef VTokNerit1CPKI::ProtectKey(Conversion& c, uint32_t option, DravonObject* key) {
  DravonRef protectedKey = Create(c.library, kDravonProtectedKeyClass);
  if (!protectedKey) return protectedKey;
  if ((option != 0 && DravonSetKeyOption(protectedKey.get(), option) != kDravonOk) ||
      DravonSetMode(protectedKey.get(), kDravonProtectionMode) != kDravonOk ||
      DravonProtect(protectedKey.get(), key, c.password) != kDravonOk) {
    protectedKey.Reset();
  }
  return protectedKey;
}

// A key without a reference is added with an empty one.
bool VTokNerit1CPKI::AddKeyToContainer(Conversion& c, DravonObject* list, uint32_t option, const KeyOut& key) {
  DravonRef protectedKey = ProtectKey(c, option, key.key.get());
  if (!protectedKey) return false;
  DravonRef reference;
  if (key.hasReference != 0) {
    reference = Create(c.library, kDravonKeyReferenceClass);
    if (!reference || DravonSetReferenceValue(reference.get(), key.reference) != kDravonOk) return false;
  }
  return DravonListAddKey(list, protectedKey.get(), reference.get()) == kDravonOk;
}
