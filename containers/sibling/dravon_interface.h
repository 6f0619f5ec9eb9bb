// The maker's sibling library ("Dravon"), as this plug-in calls it: the
// entry points, the classes and views it creates, every operation position
// that the plug-in uses, typed calls for each, and owning holders.
//
// Its objects are tables of operation pointers: the object's first word
// points to the table, and every operation takes the object first, then its
// arguments, and answers a 32-bit int, 0 for success. The positions in the
// table are the library's and never change.
#pragma once

#include <cstdint>

#include "common/secure_wipe.h"
#include "include/vtoknerit1c.h"

#if defined(_WIN32)
#define DRAVON_CALL __stdcall
#else
#define DRAVON_CALL
#endif

typedef void (*DravonOperation)();

// Every library object, the interface object included.
struct DravonObject {
  const DravonOperation* operations;
};

// The library's interface object: one per process, never released.
struct DravonInterface : DravonObject {};

// A buffer exchanged with the library: bytes the library fills in are its
// own allocation, given back with FreeBuffer.
struct DravonBlob {
  uint32_t size;
  uint8_t* data;
};

// Answers with a meaning that callers act on.
constexpr int kDravonOk = 0;
constexpr int kDravonNotSupported = 7;    // QueryInterface: no such view
constexpr int kDravonNoDKE = 11;          // FetchDKE: the key has no table
constexpr int kDravonBlobForm = 260;      // GetKeyData / GetExplicit: held as a blob

// Sizes fixed by the operations.
constexpr uint32_t kDravonVersionInfoWords = 9;  // GetVersionInfo; word 0 is the version
constexpr uint32_t kDravonKeyDataSize = 76;      // GetKeyData's key buffer
constexpr uint32_t kDravonDKESize = 64;
constexpr uint32_t kDravonReferenceSize = 32;    // a key reference's value
constexpr uint32_t kDravonOidSize = 260;         // GetNamed's identifier buffer
constexpr uint32_t kDravonKeyStoreSlot = 0;      // first argument of the store's key calls
constexpr uint32_t kDravonProtectionMode = 1;    // SetMode, SetProtection, SetStandard

// Classes and interfaces, by (classId, interfaceId).
struct DravonClass {
  uint32_t classId;
  uint32_t interfaceId;
};
constexpr DravonClass kDravonContainerClass = {4931, 4208};
constexpr DravonClass kDravonContainerEncoderClass = {4931, 4252};
constexpr DravonClass kDravonContainerAttributesClass = {4931, 4266};
constexpr DravonClass kDravonKeyListClass = {4930, 4201};
constexpr DravonClass kDravonKeyStoreClass = {4893, 4233};
constexpr DravonClass kDravonPrivKeyClass = {4893, 4128};
constexpr DravonClass kDravonExplicitParametersClass = {4880, 4114};
constexpr DravonClass kDravonNamedParametersClass = {4880, 4273};
constexpr DravonClass kDravonParameterBlobClass = {4880, 4274};
constexpr DravonClass kDravonProtectedKeyClass = {4882, 4250};
constexpr DravonClass kDravonProtectedEntryKeyClass = {4882, 4116};
constexpr DravonClass kDravonKeyReferenceClass = {4896, 4131};

// Views reached only through QueryInterface.
constexpr uint32_t kDravonEntryAttributesView = 4265;
constexpr uint32_t kDravonPrivKeyView = 4128;
constexpr uint32_t kDravonKeyParametersView = 4275;
constexpr uint32_t kDravonParameterBlobView = 4274;
constexpr uint32_t kDravonNamedParametersView = 4273;
constexpr uint32_t kDravonExplicitParametersView = 4114;

// Positions shared by every object.
constexpr unsigned kDravonRelease = 1;
constexpr unsigned kDravonQueryInterface = 2;

// The interface object.
constexpr unsigned kDravonGetVersionInfo = 3;
constexpr unsigned kDravonAllocateBuffer = 6;
constexpr unsigned kDravonFreeBuffer = 7;
constexpr unsigned kDravonCreateObject = 10;
constexpr unsigned kDravonLegacyProbe = 15;
constexpr unsigned kDravonCalcKeyIdentifier = 18;
constexpr unsigned kDravonCheckCompatibility = 33;

// Containers (4208), encoders (4252) and container attributes (4266).
constexpr unsigned kDravonEncode = 3;
constexpr unsigned kDravonDecode = 4;
constexpr unsigned kDravonGetEntryCount = 5;
constexpr unsigned kDravonGetEntry = 6;
constexpr unsigned kDravonSetKeyList = 7;
constexpr unsigned kDravonSetProtection = 15;
constexpr unsigned kDravonGetContainerValue = 19;
constexpr unsigned kDravonSetOption = 20;
constexpr unsigned kDravonGetEntryAttribute = 21;
constexpr unsigned kDravonAddAttribute = 22;

// Container entries and their attribute view.
constexpr unsigned kDravonEntryGetKeyCount = 5;
constexpr unsigned kDravonEntryGetKey = 6;
constexpr unsigned kDravonFindAttribute = 20;

// Locked keys.
constexpr unsigned kDravonOpenWithPassword = 6;
constexpr unsigned kDravonOpenWithPassword2 = 7;

// Key references.
constexpr unsigned kDravonGetValue = 3;
constexpr unsigned kDravonSetValue = 4;

// Key stores.
constexpr unsigned kDravonStoreGetKeyCount = 46;
constexpr unsigned kDravonStoreAddKey = 47;
constexpr unsigned kDravonStoreGetKey = 48;
constexpr unsigned kDravonSetAttribute = 58;
constexpr unsigned kDravonGetAttribute = 59;

// Private keys and their key-parameters view.
constexpr unsigned kDravonGetKeyData = 7;
constexpr unsigned kDravonSetKeyData = 8;
constexpr unsigned kDravonFetchDKE = 43;
constexpr unsigned kDravonPutDKE = 44;
constexpr unsigned kDravonGetParameters = 61;
constexpr unsigned kDravonSetParameters = 62;

// Domain parameters and their views.
constexpr unsigned kDravonGetExplicit = 5;
constexpr unsigned kDravonSetExplicit = 7;
constexpr unsigned kDravonSetStandard = 8;
constexpr unsigned kDravonIsNamed = 10;
constexpr unsigned kDravonGetNamed = 11;
constexpr unsigned kDravonSetByOid = 12;
constexpr unsigned kDravonGetBlob = 13;
constexpr unsigned kDravonSetBlob = 14;

// Protected keys.
constexpr unsigned kDravonProtect = 5;
constexpr unsigned kDravonSetMode = 12;
constexpr unsigned kDravonSetKeyOption = 13;

// Key lists.
constexpr unsigned kDravonListAddKey = 7;

// The longest table any of these objects needs.
constexpr unsigned kDravonTableSize = 63;

// The entry points, resolved by these names.
typedef int(DRAVON_CALL* DravonInitializeFunction)();
typedef int(DRAVON_CALL* DravonGetInterfaceFunction)(DravonInterface** out);
typedef int(DRAVON_CALL* DravonFinalizeFunction)();
inline constexpr char kDravonInitializeName[] = "PKIInitialize";
inline constexpr char kDravonGetInterfaceName[] = "PKIGetInterface";
inline constexpr char kDravonFinalizeName[] = "PKIFinalize";

// The operation at that position, called with the object first.
template <typename... Arguments>
int DravonCall(DravonObject* object, unsigned position, Arguments... arguments) {
  typedef int(DRAVON_CALL * Function)(DravonObject*, Arguments...);
  return reinterpret_cast<Function>(object->operations[position])(object, arguments...);
}

// ---- The interface object ----

inline int DravonGetVersionInfo(DravonInterface* library, uint32_t info[kDravonVersionInfoWords]) {
  return DravonCall(library, kDravonGetVersionInfo, info);
}
inline int DravonLegacyProbe(DravonInterface* library, const char* text, uint32_t* word) {
  return DravonCall(library, kDravonLegacyProbe, text, word);
}
inline int DravonCheckCompatibility(DravonInterface* library) {
  return DravonCall(library, kDravonCheckCompatibility);
}
inline int DravonAllocateBuffer(DravonInterface* library, DravonBlob* blob, uint32_t size) {
  return DravonCall(library, kDravonAllocateBuffer, blob, size);
}
inline int DravonFreeBuffer(DravonInterface* library, DravonBlob* blob) {
  return DravonCall(library, kDravonFreeBuffer, blob);
}
inline int DravonCreateObject(DravonInterface* library, DravonClass type, DravonObject** out) {
  return DravonCall(library, kDravonCreateObject, type.classId, type.interfaceId,
                    reinterpret_cast<void**>(out));
}
inline int DravonCalcKeyIdentifier(DravonInterface* library, const uint8_t* publicKey, uint32_t length,
                                   const uint8_t dke[kDravonDKESize], uint8_t* identifier) {
  return DravonCall(library, kDravonCalcKeyIdentifier, publicKey, length, dke, identifier);
}

// ---- Every object ----

inline int DravonRelease(DravonObject* object) { return DravonCall(object, kDravonRelease); }
inline int DravonQueryInterface(DravonObject* object, uint32_t view, DravonObject** out) {
  return DravonCall(object, kDravonQueryInterface, view, reinterpret_cast<void**>(out));
}

// ---- Containers, encoders, container attributes ----

inline int DravonDecode(DravonObject* container, const DravonBlob* in) {
  return DravonCall(container, kDravonDecode, in);
}
inline int DravonGetEntryCount(DravonObject* container, uint32_t* count) {
  return DravonCall(container, kDravonGetEntryCount, count);
}
inline int DravonGetEntry(DravonObject* container, uint32_t index, DravonObject** entry) {
  return DravonCall(container, kDravonGetEntry, index, entry);
}
inline int DravonSetKeyList(DravonObject* container, DravonObject* list) {
  return DravonCall(container, kDravonSetKeyList, list);
}
inline int DravonSetProtection(DravonObject* container, const char* password) {
  return DravonCall(container, kDravonSetProtection, kDravonProtectionMode, password);
}
inline int DravonEncode(DravonObject* container, DravonBlob* out) {
  return DravonCall(container, kDravonEncode, out);
}
inline int DravonGetContainerValue(DravonObject* attributes, uint32_t* value) {
  return DravonCall(attributes, kDravonGetContainerValue, value);
}
inline int DravonSetOption(DravonObject* object, uint32_t option) {
  return DravonCall(object, kDravonSetOption, option);
}
inline int DravonGetEntryAttribute(DravonObject* attributes, const char* password, DravonObject* entry,
                                   const char* oid, DravonBlob* value) {
  return DravonCall(attributes, kDravonGetEntryAttribute, password, entry, oid, value);
}
inline int DravonAddAttribute(DravonObject* attributes, const char* password, DravonObject* list,
                              const char* oid, const DravonBlob* value) {
  return DravonCall(attributes, kDravonAddAttribute, password, list, oid, value);
}

// ---- Entries, their attribute view, locked keys, references ----

inline int DravonEntryGetKeyCount(DravonObject* entry, uint32_t* count) {
  return DravonCall(entry, kDravonEntryGetKeyCount, count);
}
inline int DravonEntryGetKey(DravonObject* entry, uint32_t index, DravonObject** lockedKey,
                             uint32_t* hasReference, DravonObject** reference) {
  return DravonCall(entry, kDravonEntryGetKey, index, lockedKey, hasReference, reference);
}
inline int DravonFindAttribute(DravonObject* entryAttributes, const char* oid, DravonBlob* value) {
  return DravonCall(entryAttributes, kDravonFindAttribute, oid, value);
}
inline int DravonOpenWithPassword(DravonObject* lockedKey, const char* password, DravonObject** opened) {
  return DravonCall(lockedKey, kDravonOpenWithPassword, password, opened);
}
inline int DravonOpenWithPassword2(DravonObject* lockedKey, const char* password, DravonObject** opened) {
  return DravonCall(lockedKey, kDravonOpenWithPassword2, password, opened);
}
inline int DravonGetReferenceValue(DravonObject* reference, uint8_t value[kDravonReferenceSize]) {
  return DravonCall(reference, kDravonGetValue, value);
}
inline int DravonSetReferenceValue(DravonObject* reference, const uint8_t value[kDravonReferenceSize]) {
  return DravonCall(reference, kDravonSetValue, value);
}

// ---- Key stores ----

inline int DravonStoreGetKeyCount(DravonObject* store, uint32_t* count) {
  return DravonCall(store, kDravonStoreGetKeyCount, kDravonKeyStoreSlot, count);
}
inline int DravonStoreAddKey(DravonObject* store, DravonObject* key, uint32_t hasReference,
                             const uint8_t* referenceValue) {
  return DravonCall(store, kDravonStoreAddKey, key, hasReference, referenceValue);
}
inline int DravonStoreGetKey(DravonObject* store, uint32_t index, DravonObject** key, uint32_t* hasReference,
                             uint8_t referenceValue[kDravonReferenceSize]) {
  return DravonCall(store, kDravonStoreGetKey, kDravonKeyStoreSlot, index, key, hasReference, referenceValue);
}
inline int DravonSetAttribute(DravonObject* store, uint32_t type, const DravonBlob* value) {
  return DravonCall(store, kDravonSetAttribute, type, value);
}
inline int DravonGetAttribute(DravonObject* store, uint32_t type, DravonBlob* value) {
  return DravonCall(store, kDravonGetAttribute, type, value);
}

// ---- Private keys and their key-parameters view ----

inline int DravonGetKeyData(DravonObject* key, uint8_t data[kDravonKeyDataSize], uint32_t* length,
                            DravonObject** parameters) {
  return DravonCall(key, kDravonGetKeyData, data, length, parameters);
}
inline int DravonSetKeyData(DravonObject* key, const uint8_t* data, uint32_t length, DravonObject* parameters) {
  return DravonCall(key, kDravonSetKeyData, data, length, parameters);
}
inline int DravonFetchDKE(DravonObject* key, uint8_t dke[kDravonDKESize]) {
  return DravonCall(key, kDravonFetchDKE, dke);
}
inline int DravonPutDKE(DravonObject* key, const uint8_t dke[kDravonDKESize]) {
  return DravonCall(key, kDravonPutDKE, dke);
}
inline int DravonGetParameters(DravonObject* keyParameters, DravonBlob* key, DravonObject** parameters) {
  return DravonCall(keyParameters, kDravonGetParameters, key, parameters);
}
inline int DravonSetParameters(DravonObject* keyParameters, const DravonBlob* key, DravonObject* parameters) {
  return DravonCall(keyParameters, kDravonSetParameters, key, parameters);
}

// ---- Domain parameters ----

inline int DravonGetExplicit(DravonObject* parameters, CurveParameters* curve, CurveBasePoint* point,
                             uint8_t dke[kDravonDKESize]) {
  return DravonCall(parameters, kDravonGetExplicit, curve, point, dke);
}
inline int DravonSetExplicit(DravonObject* parameters, const CurveParameters* curve, const CurveBasePoint* point,
                             const uint8_t* dkeOrNone) {
  return DravonCall(parameters, kDravonSetExplicit, curve, point, dkeOrNone);
}
inline int DravonSetStandard(DravonObject* parameters, uint32_t index, const uint8_t* dkeOrNone) {
  return DravonCall(parameters, kDravonSetStandard, kDravonProtectionMode, index, dkeOrNone);
}
inline int DravonIsNamed(DravonObject* named, uint32_t* flag) { return DravonCall(named, kDravonIsNamed, flag); }
inline int DravonGetNamed(DravonObject* named, char oid[kDravonOidSize], uint8_t dke[kDravonDKESize]) {
  return DravonCall(named, kDravonGetNamed, oid, dke);
}
inline int DravonSetByOid(DravonObject* named, const char* oid, const uint8_t* dkeOrNone) {
  return DravonCall(named, kDravonSetByOid, oid, dkeOrNone);
}
inline int DravonGetBlob(DravonObject* blobView, DravonBlob* out) { return DravonCall(blobView, kDravonGetBlob, out); }
inline int DravonSetBlob(DravonObject* blobView, const DravonBlob* in) {
  return DravonCall(blobView, kDravonSetBlob, in);
}

// ---- Protected keys and key lists ----

inline int DravonSetKeyOption(DravonObject* protectedKey, uint32_t option) {
  return DravonCall(protectedKey, kDravonSetKeyOption, option);
}
inline int DravonSetMode(DravonObject* protectedKey, uint32_t mode) {
  return DravonCall(protectedKey, kDravonSetMode, mode);
}
inline int DravonProtect(DravonObject* protectedKey, DravonObject* key, const char* password) {
  return DravonCall(protectedKey, kDravonProtect, key, password);
}
inline int DravonListAddKey(DravonObject* list, DravonObject* protectedKey, DravonObject* referenceOrNone) {
  return DravonCall(list, kDravonListAddKey, protectedKey, referenceOrNone);
}

// ---- Owning holders: an object released once, a buffer given back with
// FreeBuffer, a buffer of secrets wiped first. ----

// One reference to a library object.
class DravonRef {
 public:
  DravonRef() = default;
  explicit DravonRef(DravonObject* object) : object_(object) {}
  ~DravonRef() { Reset(); }
  DravonRef(const DravonRef&) = delete;
  DravonRef& operator=(const DravonRef&) = delete;
  DravonRef(DravonRef&& other) noexcept : object_(other.Take()) {}
  DravonRef& operator=(DravonRef&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = other.Take();
    }
    return *this;
  }

  DravonObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Releases the held reference, if any, and gives the slot for a new one.
  DravonObject** Out() {
    Reset();
    return &object_;
  }
  DravonObject* Take() {
    DravonObject* object = object_;
    object_ = nullptr;
    return object;
  }
  void Reset() {
    if (object_ != nullptr) DravonRelease(Take());
  }

 private:
  DravonObject* object_ = nullptr;
};

// A buffer of the library, given back with FreeBuffer; with wipe set, its
// bytes are overwritten with zeros first.
class DravonBuffer {
 public:
  explicit DravonBuffer(DravonInterface* library, bool wipe = false) : library_(library), wipe_(wipe) {}
  ~DravonBuffer() { Reset(); }
  DravonBuffer(const DravonBuffer&) = delete;
  DravonBuffer& operator=(const DravonBuffer&) = delete;

  DravonBlob* Out() {
    Reset();
    return &blob_;
  }
  const DravonBlob& blob() const { return blob_; }
  const uint8_t* data() const { return blob_.data; }
  uint32_t size() const { return blob_.data != nullptr ? blob_.size : 0; }
  // Hands the bytes to the caller, who gives them back.
  uint8_t* Take() {
    uint8_t* data = blob_.data;
    blob_ = {};
    return data;
  }
  void Reset() {
    if (blob_.data != nullptr) {
      if (wipe_) SecureWipe(blob_.data, blob_.size);
      DravonFreeBuffer(library_, &blob_);
    }
    blob_ = {};
  }

 private:
  DravonInterface* library_;
  bool wipe_;
  DravonBlob blob_ = {};
};
