// The operations of every object of the stand-in, at their positions.
#include <algorithm>
#include <cstring>
#include <memory>

#include "containers/parameters/standard_curves.h"
#include "containers/parameters/standard_dke.h"
#include "tools/dravon-stub/dravon_stub.h"
#include "tools/dravon-stub/stub_objects.h"

namespace {

constexpr int kFailed = 1;
constexpr int kNotReady = 6;
constexpr int kWrongPassword = 23;
constexpr int kWrongState = 20;

#define FAILABLE(name) \
  if (CallFails(name)) return kInjectedFailure

bool ValidOid(const char* oid) {
  if (oid == nullptr) return false;
  const size_t length = strnlen(oid, kDravonOidSize);
  return length != 0 && length < kDravonOidSize;
}

Bytes BlobBytes(const DravonBlob* blob) {
  if (blob == nullptr || blob->size == 0 || blob->data == nullptr) return Bytes();
  return Bytes(blob->data, blob->data + blob->size);
}

bool BlobValid(const DravonBlob* blob) { return blob != nullptr && (blob->size == 0 || blob->data != nullptr); }

void SetDke(Dke* dke, const uint8_t* table) {
  dke->present = table != nullptr;
  if (table != nullptr) std::memcpy(dke->table, table, 64);
}

void WriteDke(const Dke& dke, uint8_t* out) {
  if (Misbehaviour() & kStubSkipsDKE) return;
  std::memcpy(out, dke.present ? dke.table : StandardDKEAt(0), 64);
}

DravonObject* NewParamsView(const Params& params, const StubTable* table) {
  ParamsNode* node = new ParamsNode;
  node->params = params;
  return Publish(node, table);
}

DravonObject* NewPrivKey(const KeyModel& key) {
  PrivKeyNode* node = new PrivKeyNode;
  node->key = key;
  return Publish(node, &Tables().privKey);
}

// ---- Containers, encoders and container attributes ----

int DRAVON_CALL Decode(DravonObject* self, const DravonBlob* in) {
  FAILABLE("Container.Decode");
  ContainerNode* c = As<ContainerNode>(self);
  if (!BlobValid(in)) return kBadArgument;
  Container decoded;
  if (int answer = DecodeContainer(in->data, in->size, &decoded); answer != 0) return answer;
  c->decoded = std::move(decoded);
  c->hasDecoded = true;
  c->opened = std::make_shared<uint32_t>(0);
  return 0;
}

int DRAVON_CALL GetEntryCount(DravonObject* self, uint32_t* count) {
  FAILABLE("Container.GetEntryCount");
  ContainerNode* c = As<ContainerNode>(self);
  if (count == nullptr) return kBadArgument;
  if (!c->hasDecoded) return kNotReady;
  *count = static_cast<uint32_t>(c->decoded.entries.size());
  return 0;
}

int DRAVON_CALL GetEntry(DravonObject* self, uint32_t index, DravonObject** out) {
  FAILABLE("Container.GetEntry");
  ContainerNode* c = As<ContainerNode>(self);
  if (out == nullptr) return kBadArgument;
  *out = nullptr;
  if (!c->hasDecoded) return kNotReady;
  if (index >= c->decoded.entries.size()) return kFailed;
  EntryNode* entry = new EntryNode;
  entry->entry = c->decoded.entries[index];
  entry->opened = c->opened;
  *out = Publish(entry, &Tables().entry);
  return 0;
}

int DRAVON_CALL SetKeyList(DravonObject* self, DravonObject* list) {
  FAILABLE("Container.SetKeyList");
  KeyListNode* l = As<KeyListNode>(list);
  if (l == nullptr) return kBadArgument;
  ContainerNode* c = As<ContainerNode>(self);
  if (c->lists.size() >= kStubMaxItems) return kFailed;
  c->lists.push_back(l->entry);
  return 0;
}

int DRAVON_CALL SetProtection(DravonObject* self, uint32_t mode, const char* password) {
  FAILABLE("Container.SetProtection");
  if (mode != kDravonProtectionMode || password == nullptr) return kBadArgument;
  ContainerNode* c = As<ContainerNode>(self);
  c->protect = true;
  c->password = password;
  return 0;
}

int DRAVON_CALL SetOption(DravonObject* self, uint32_t option) {
  FAILABLE("Container.SetOption");
  As<ContainerNode>(self)->option = option;
  return 0;
}

int DRAVON_CALL Encode(DravonObject* self, DravonBlob* out) {
  FAILABLE("Container.Encode");
  ContainerNode* c = As<ContainerNode>(self);
  if (out == nullptr) return kBadArgument;
  if (c->lists.empty()) return kWrongState;
  Container container;
  container.option = c->option;
  container.entries = c->lists;
  const Bytes bytes = EncodeContainer(container, c->protect ? c->password.c_str() : nullptr);
  HandOut(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
  return 0;
}

// The container's option: the one in its header, else the first nonzero
// option of its keys (a container whose option came only with its keys).
uint32_t ContainerValue(const Container& container) {
  if (container.option != 0) return container.option;
  for (const Entry& entry : container.entries) {
    for (const EntryKey& key : entry.keys) {
      if (key.key.option != 0) return key.key.option;
    }
  }
  return 0;
}

int DRAVON_CALL GetContainerValue(DravonObject* self, uint32_t* value) {
  FAILABLE("Container.GetContainerValue");
  ContainerNode* c = As<ContainerNode>(self);
  if (value == nullptr) return kBadArgument;
  if (!c->hasDecoded) return kNotReady;
  const bool hidden = (Misbehaviour() & kStubValueAfterKeysOpened) != 0 && *c->opened == 0;
  *value = hidden ? 0 : ContainerValue(c->decoded);
  return 0;
}

const Attribute* FindIn(const Entry& entry, const char* oid) {
  for (const Attribute& a : entry.attributes) {
    if (a.oid == oid) return &a;
  }
  return nullptr;
}

int DRAVON_CALL GetEntryAttribute(DravonObject* self, const char* password, DravonObject* entry, const char* oid,
                                  DravonBlob* value) {
  FAILABLE("Container.GetEntryAttribute");
  ContainerNode* c = As<ContainerNode>(self);
  EntryNode* e = As<EntryNode>(entry);
  if (password == nullptr || e == nullptr || !ValidOid(oid) || value == nullptr) return kBadArgument;
  if (!c->hasDecoded) return kNotReady;
  if (!ProtectionMatches(c->decoded, password)) return kWrongPassword;
  const Attribute* found = FindIn(e->entry, oid);
  if (found == nullptr) return kFailed;
  if (!AttributeTagMatches(*found, password)) return kWrongPassword;
  HandOut(found->value.data(), static_cast<uint32_t>(found->value.size()), value);
  return 0;
}

int DRAVON_CALL AddAttribute(DravonObject* self, const char* password, DravonObject* list, const char* oid,
                             const DravonBlob* value) {
  FAILABLE("Container.AddAttribute");
  KeyListNode* l = As<KeyListNode>(list);
  if (password == nullptr || l == nullptr || !ValidOid(oid) || !BlobValid(value)) return kBadArgument;
  if (l->entry.attributes.size() >= kStubMaxItems) return kFailed;
  Attribute a;
  a.oid = oid;
  a.option = As<ContainerNode>(self)->option;
  a.value = BlobBytes(value);
  TagAttribute(&a, password);
  l->entry.attributes.push_back(std::move(a));
  return 0;
}

// ---- Entries, their attributes, locked keys, references ----

int DRAVON_CALL EntryQuery(DravonObject* self, uint32_t view, void** out) {
  FAILABLE("Entry.QueryInterface");
  if (out == nullptr) return kBadArgument;
  *out = nullptr;
  if (view != kDravonEntryAttributesView) return kDravonNotSupported;
  *out = NewView(As<EntryNode>(self), &Tables().entryAttributes);
  return 0;
}

int DRAVON_CALL EntryGetKeyCount(DravonObject* self, uint32_t* count) {
  FAILABLE("Entry.GetKeyCount");
  if (count == nullptr) return kBadArgument;
  *count = static_cast<uint32_t>(As<EntryNode>(self)->entry.keys.size());
  return 0;
}

int DRAVON_CALL EntryGetKey(DravonObject* self, uint32_t index, DravonObject** key, uint32_t* hasReference,
                            DravonObject** reference) {
  FAILABLE("Entry.GetKey");
  EntryNode* e = As<EntryNode>(self);
  if (key == nullptr || hasReference == nullptr || reference == nullptr) return kBadArgument;
  *key = nullptr;
  *reference = nullptr;
  if (index >= e->entry.keys.size()) return kFailed;
  const EntryKey& k = e->entry.keys[index];
  LockedKeyNode* locked = new LockedKeyNode;
  locked->key = k.key;
  locked->opened = e->opened;
  *key = Publish(locked, &Tables().lockedKey);
  *hasReference = k.hasReference ? 1 : 0;
  if (k.hasReference) {
    ReferenceNode* r = new ReferenceNode;
    std::memcpy(r->value, k.reference, 32);
    *reference = Publish(r, &Tables().reference);
    if (Misbehaviour() & kStubReferenceWithoutFlag) *hasReference = 0;
  }
  return 0;
}

int DRAVON_CALL FindAttribute(DravonObject* self, const char* oid, DravonBlob* value) {
  FAILABLE("EntryAttributes.FindAttribute");
  if (!ValidOid(oid) || value == nullptr) return kBadArgument;
  const Attribute* found = FindIn(As<EntryNode>(self)->entry, oid);
  if (found == nullptr) return kFailed;
  HandOut(found->value.data(), static_cast<uint32_t>(found->value.size()), value);
  return 0;
}

int OpenLocked(DravonObject* self, uint8_t method, const char* password, DravonObject** opened) {
  if (password == nullptr || opened == nullptr) return kBadArgument;
  *opened = nullptr;
  LockedKeyNode* locked = As<LockedKeyNode>(self);
  KeyModel key;
  if (locked->key.method != method || !OpenKey(locked->key, password, &key)) return kWrongPassword;
  if (locked->opened) ++*locked->opened;
  *opened = NewPrivKey(key);
  std::fill(key.bytes.begin(), key.bytes.end(), 0);
  return 0;
}

int DRAVON_CALL OpenWithPassword(DravonObject* self, const char* password, DravonObject** opened) {
  FAILABLE("LockedKey.OpenWithPassword");
  return OpenLocked(self, 1, password, opened);
}

int DRAVON_CALL OpenWithPassword2(DravonObject* self, const char* password, DravonObject** opened) {
  FAILABLE("LockedKey.OpenWithPassword2");
  return OpenLocked(self, 2, password, opened);
}

int DRAVON_CALL GetValue(DravonObject* self, uint8_t* value) {
  FAILABLE("KeyReference.GetValue");
  if (value == nullptr) return kBadArgument;
  std::memcpy(value, As<ReferenceNode>(self)->value, 32);
  return 0;
}

int DRAVON_CALL SetValue(DravonObject* self, const uint8_t* value) {
  FAILABLE("KeyReference.SetValue");
  if (value == nullptr) return kBadArgument;
  std::memcpy(As<ReferenceNode>(self)->value, value, 32);
  return 0;
}

// ---- Key stores ----

int DRAVON_CALL StoreGetKeyCount(DravonObject* self, uint32_t slot, uint32_t* count) {
  FAILABLE("KeyStore.GetKeyCount");
  if (slot != kDravonKeyStoreSlot || count == nullptr) return kBadArgument;
  *count = static_cast<uint32_t>(As<KeyStoreNode>(self)->keys.size());
  return 0;
}

int DRAVON_CALL StoreAddKey(DravonObject* self, DravonObject* key, uint32_t hasReference, const uint8_t* value) {
  FAILABLE("KeyStore.AddKey");
  PrivKeyNode* k = As<PrivKeyNode>(key);
  if (k == nullptr || (hasReference != 0 && value == nullptr)) return kBadArgument;
  KeyStoreNode* store = As<KeyStoreNode>(self);
  if (store->keys.size() >= kStubMaxItems) return kFailed;
  StoreItem item;
  item.key = k->key;
  item.hasReference = hasReference != 0;
  if (item.hasReference) std::memcpy(item.reference, value, 32);
  store->keys.push_back(std::move(item));
  return 0;
}

int DRAVON_CALL StoreGetKey(DravonObject* self, uint32_t slot, uint32_t index, DravonObject** key,
                            uint32_t* hasReference, uint8_t* value) {
  FAILABLE("KeyStore.GetKey");
  KeyStoreNode* store = As<KeyStoreNode>(self);
  if (slot != kDravonKeyStoreSlot || key == nullptr || hasReference == nullptr || value == nullptr) {
    return kBadArgument;
  }
  *key = nullptr;
  if (index >= store->keys.size()) return kFailed;
  const StoreItem& item = store->keys[index];
  *key = NewPrivKey(item.key);
  *hasReference = item.hasReference ? 1 : 0;
  std::memcpy(value, item.reference, 32);
  return 0;
}

int DRAVON_CALL SetAttribute(DravonObject* self, uint32_t type, const DravonBlob* value) {
  FAILABLE("KeyStore.SetAttribute");
  if (!BlobValid(value)) return kBadArgument;
  As<KeyStoreNode>(self)->attributes[type] = BlobBytes(value);
  return 0;
}

int DRAVON_CALL GetAttribute(DravonObject* self, uint32_t type, DravonBlob* value) {
  FAILABLE("KeyStore.GetAttribute");
  if (value == nullptr) return kBadArgument;
  KeyStoreNode* store = As<KeyStoreNode>(self);
  auto found = store->attributes.find(type);
  if (found == store->attributes.end()) return kFailed;
  HandOut(found->second.data(), static_cast<uint32_t>(found->second.size()), value);
  return 0;
}

// ---- Private keys ----

int DRAVON_CALL PrivKeyQuery(DravonObject* self, uint32_t view, void** out) {
  FAILABLE("PrivKey.QueryInterface");
  if (out == nullptr) return kBadArgument;
  *out = nullptr;
  PrivKeyNode* key = As<PrivKeyNode>(self);
  if (view == kDravonPrivKeyView) {
    *out = NewView(key, &Tables().privKey);
  } else if (view == kDravonKeyParametersView) {
    *out = NewView(key, &Tables().keyParameters);
  } else {
    return kDravonNotSupported;
  }
  return 0;
}

int DRAVON_CALL GetKeyData(DravonObject* self, uint8_t* data, uint32_t* length, DravonObject** parameters) {
  FAILABLE("PrivKey.GetKeyData");
  if (data == nullptr || length == nullptr || parameters == nullptr) return kBadArgument;
  *parameters = nullptr;
  const KeyModel& key = As<PrivKeyNode>(self)->key;
  if (key.blobForm) return kDravonBlobForm;
  if (!key.bytes.empty()) std::memcpy(data, key.bytes.data(), key.bytes.size());
  *length = static_cast<uint32_t>(key.bytes.size());
  if (Misbehaviour() & kStubLongKeyData) *length = kDravonKeyDataSize + 1;
  *parameters = NewParamsView(key.params, &Tables().parameters);
  return 0;
}

int DRAVON_CALL SetKeyData(DravonObject* self, const uint8_t* data, uint32_t length, DravonObject* parameters) {
  FAILABLE("PrivKey.SetKeyData");
  ParamsNode* p = As<ParamsNode>(parameters);
  if (length > kDravonKeyDataSize || (length != 0 && data == nullptr) || p == nullptr) return kBadArgument;
  KeyModel& key = As<PrivKeyNode>(self)->key;
  key.bytes.assign(data, data + length);
  key.blobForm = false;
  key.params = p->params;
  return 0;
}

int DRAVON_CALL FetchDKE(DravonObject* self, uint8_t* dke) {
  FAILABLE("PrivKey.FetchDKE");
  if (dke == nullptr) return kBadArgument;
  const KeyModel& key = As<PrivKeyNode>(self)->key;
  if (!key.dke.present) return kDravonNoDKE;
  WriteDke(key.dke, dke);
  return 0;
}

int DRAVON_CALL PutDKE(DravonObject* self, const uint8_t* dke) {
  FAILABLE("PrivKey.PutDKE");
  if (dke == nullptr) return kBadArgument;
  SetDke(&As<PrivKeyNode>(self)->key.dke, dke);
  return 0;
}

int DRAVON_CALL GetParameters(DravonObject* self, DravonBlob* out, DravonObject** parameters) {
  FAILABLE("KeyParameters.GetParameters");
  if (out == nullptr || parameters == nullptr) return kBadArgument;
  *parameters = nullptr;
  const KeyModel& key = As<PrivKeyNode>(self)->key;
  if (!key.blobForm) return kFailed;
  HandOut(key.bytes.data(), static_cast<uint32_t>(key.bytes.size()), out);
  *parameters = NewParamsView(key.params, &Tables().parameters);
  return 0;
}

int DRAVON_CALL SetParameters(DravonObject* self, const DravonBlob* in, DravonObject* parameters) {
  FAILABLE("KeyParameters.SetParameters");
  ParamsNode* p = As<ParamsNode>(parameters);
  if (!BlobValid(in) || p == nullptr || in->size > 0xFFFF) return kBadArgument;
  KeyModel& key = As<PrivKeyNode>(self)->key;
  key.bytes = BlobBytes(in);
  key.blobForm = true;
  key.params = p->params;
  return 0;
}

// ---- Domain parameters ----

int DRAVON_CALL ParamsQuery(DravonObject* self, uint32_t view, void** out) {
  FAILABLE("Parameters.QueryInterface");
  if (out == nullptr) return kBadArgument;
  *out = nullptr;
  ParamsNode* p = As<ParamsNode>(self);
  const Params::Form form = p->params.form;
  const StubTables& t = Tables();
  if (view == kDravonExplicitParametersView && form != Params::kBlob) {
    *out = NewView(p, &t.explicitParameters);
  } else if (view == kDravonNamedParametersView && form != Params::kBlob) {
    *out = NewView(p, &t.namedParameters);
  } else if (view == kDravonParameterBlobView && (form == Params::kBlob || form == Params::kNone)) {
    *out = NewView(p, &t.parameterBlob);
  } else {
    return kDravonNotSupported;
  }
  return 0;
}

int DRAVON_CALL GetExplicit(DravonObject* self, CurveParameters* curve, CurveBasePoint* point, uint8_t* dke) {
  FAILABLE("Parameters.GetExplicit");
  if (curve == nullptr || point == nullptr || dke == nullptr) return kBadArgument;
  const Params& p = As<ParamsNode>(self)->params;
  if (p.form == Params::kBlob) return kDravonBlobForm;
  if (p.form == Params::kExplicit) {
    *curve = p.curve;
    *point = p.point;
  } else if (p.form == Params::kStandard) {
    const StandardCurve* standard = StandardCurveAt(1, p.index);
    *curve = standard->curve;
    *point = standard->point;
  } else {
    return kFailed;
  }
  WriteDke(p.dke, dke);
  return 0;
}

int DRAVON_CALL SetExplicit(DravonObject* self, const CurveParameters* curve, const CurveBasePoint* point,
                            const uint8_t* dke) {
  FAILABLE("ExplicitParameters.SetExplicit");
  if (curve == nullptr || point == nullptr) return kBadArgument;
  Params& p = As<ParamsNode>(self)->params;
  p = Params();
  p.form = Params::kExplicit;
  p.curve = *curve;
  p.point = *point;
  SetDke(&p.dke, dke);
  return 0;
}

int DRAVON_CALL SetStandard(DravonObject* self, uint32_t mode, uint32_t index, const uint8_t* dke) {
  FAILABLE("ExplicitParameters.SetStandard");
  if (mode != kDravonProtectionMode || StandardCurveAt(1, index) == nullptr) return kBadArgument;
  Params& p = As<ParamsNode>(self)->params;
  p = Params();
  p.form = Params::kStandard;
  p.index = index;
  SetDke(&p.dke, dke);
  return 0;
}

int DRAVON_CALL IsNamed(DravonObject* self, uint32_t* flag) {
  FAILABLE("NamedParameters.IsNamed");
  if (flag == nullptr) return kBadArgument;
  *flag = As<ParamsNode>(self)->params.form == Params::kNamed ? 1 : 0;
  return 0;
}

int DRAVON_CALL GetNamed(DravonObject* self, char* oid, uint8_t* dke) {
  FAILABLE("NamedParameters.GetNamed");
  if (oid == nullptr || dke == nullptr) return kBadArgument;
  const Params& p = As<ParamsNode>(self)->params;
  if (p.form != Params::kNamed) return kFailed;
  if (Misbehaviour() & kStubUnterminatedOid) {
    for (size_t i = 0; i < kDravonOidSize; ++i) oid[i] = p.oid[i % p.oid.size()];
  } else {
    std::memcpy(oid, p.oid.c_str(), p.oid.size() + 1);
  }
  WriteDke(p.dke, dke);
  return 0;
}

int DRAVON_CALL SetByOid(DravonObject* self, const char* oid, const uint8_t* dke) {
  FAILABLE("NamedParameters.SetByOid");
  if (!ValidOid(oid)) return kBadArgument;
  Params& p = As<ParamsNode>(self)->params;
  p = Params();
  p.form = Params::kNamed;
  p.oid = oid;
  SetDke(&p.dke, dke);
  return 0;
}

int DRAVON_CALL GetBlob(DravonObject* self, DravonBlob* out) {
  FAILABLE("ParameterBlob.GetBlob");
  if (out == nullptr) return kBadArgument;
  const Params& p = As<ParamsNode>(self)->params;
  if (p.form != Params::kBlob) return kFailed;
  HandOut(p.blob.data(), static_cast<uint32_t>(p.blob.size()), out);
  return 0;
}

int DRAVON_CALL SetBlob(DravonObject* self, const DravonBlob* in) {
  FAILABLE("ParameterBlob.SetBlob");
  if (!BlobValid(in) || in->size == 0 || in->size > 0xFFFF) return kBadArgument;
  Params& p = As<ParamsNode>(self)->params;
  p = Params();
  p.form = Params::kBlob;
  p.blob = BlobBytes(in);
  return 0;
}

// ---- Protected keys and key lists ----

int DRAVON_CALL SetKeyOption(DravonObject* self, uint32_t option) {
  FAILABLE("ProtectedKey.SetKeyOption");
  As<ProtectedKeyNode>(self)->option = option;
  return 0;
}

int DRAVON_CALL SetMode(DravonObject* self, uint32_t mode) {
  FAILABLE("ProtectedKey.SetMode");
  if (mode != 1 && mode != 2) return kBadArgument;
  As<ProtectedKeyNode>(self)->mode = mode;
  return 0;
}

int DRAVON_CALL Protect(DravonObject* self, DravonObject* key, const char* password) {
  FAILABLE("ProtectedKey.Protect");
  PrivKeyNode* k = As<PrivKeyNode>(key);
  if (k == nullptr || password == nullptr) return kBadArgument;
  ProtectedKeyNode* p = As<ProtectedKeyNode>(self);
  if (p->mode == 0) return kWrongState;
  p->locked = SealKey(k->key, static_cast<uint8_t>(p->mode), password, p->option);
  p->sealed = true;
  return 0;
}

int DRAVON_CALL ListAddKey(DravonObject* self, DravonObject* protectedKey, DravonObject* reference) {
  FAILABLE("KeyList.AddKey");
  ProtectedKeyNode* p = As<ProtectedKeyNode>(protectedKey);
  ReferenceNode* r = As<ReferenceNode>(reference);
  if (p == nullptr || (reference != nullptr && r == nullptr)) return kBadArgument;
  if (!p->sealed) return kWrongState;
  KeyListNode* list = As<KeyListNode>(self);
  if (list->entry.keys.size() >= kStubMaxItems) return kFailed;
  EntryKey k;
  k.key = p->locked;
  k.hasReference = r != nullptr;
  if (r != nullptr) std::memcpy(k.reference, r->value, 32);
  list->entry.keys.push_back(std::move(k));
  return 0;
}

StubTables BuildTables() {
  StubTables t;
  const DravonClass none = {0, 0};
  BuildTable(&t.container, "DravonContainer", kDravonContainerClass,
             {{kDravonEncode, AsOperation(Encode)}, {kDravonDecode, AsOperation(Decode)},
              {kDravonGetEntryCount, AsOperation(GetEntryCount)}, {kDravonGetEntry, AsOperation(GetEntry)},
              {kDravonSetKeyList, AsOperation(SetKeyList)}, {kDravonSetProtection, AsOperation(SetProtection)}});
  BuildTable(&t.encoder, "DravonContainerEncoder", kDravonContainerEncoderClass,
             {{kDravonEncode, AsOperation(Encode)}, {kDravonSetKeyList, AsOperation(SetKeyList)},
              {kDravonSetProtection, AsOperation(SetProtection)}, {kDravonSetOption, AsOperation(SetOption)}});
  BuildTable(&t.attributes, "DravonContainerAttributes", kDravonContainerAttributesClass,
             {{kDravonDecode, AsOperation(Decode)}, {kDravonGetEntryCount, AsOperation(GetEntryCount)},
              {kDravonGetEntry, AsOperation(GetEntry)}, {kDravonGetContainerValue, AsOperation(GetContainerValue)},
              {kDravonSetOption, AsOperation(SetOption)}, {kDravonGetEntryAttribute, AsOperation(GetEntryAttribute)},
              {kDravonAddAttribute, AsOperation(AddAttribute)}});
  BuildTable(&t.entry, "DravonContainerEntry", none,
             {{kDravonQueryInterface, AsOperation(EntryQuery)},
              {kDravonEntryGetKeyCount, AsOperation(EntryGetKeyCount)},
              {kDravonEntryGetKey, AsOperation(EntryGetKey)}});
  BuildTable(&t.entryAttributes, "DravonEntryAttributes", {0, kDravonEntryAttributesView},
             {{kDravonFindAttribute, AsOperation(FindAttribute)}});
  BuildTable(&t.lockedKey, "DravonLockedKey", none,
             {{kDravonOpenWithPassword, AsOperation(OpenWithPassword)},
              {kDravonOpenWithPassword2, AsOperation(OpenWithPassword2)}});
  BuildTable(&t.reference, "DravonKeyReference", kDravonKeyReferenceClass,
             {{kDravonGetValue, AsOperation(GetValue)}, {kDravonSetValue, AsOperation(SetValue)}});
  BuildTable(&t.keyStore, "DravonKeyStore", kDravonKeyStoreClass,
             {{kDravonStoreGetKeyCount, AsOperation(StoreGetKeyCount)},
              {kDravonStoreAddKey, AsOperation(StoreAddKey)}, {kDravonStoreGetKey, AsOperation(StoreGetKey)},
              {kDravonSetAttribute, AsOperation(SetAttribute)}, {kDravonGetAttribute, AsOperation(GetAttribute)}});
  BuildTable(&t.privKey, "DravonPrivKey", kDravonPrivKeyClass,
             {{kDravonQueryInterface, AsOperation(PrivKeyQuery)}, {kDravonGetKeyData, AsOperation(GetKeyData)},
              {kDravonSetKeyData, AsOperation(SetKeyData)}, {kDravonFetchDKE, AsOperation(FetchDKE)},
              {kDravonPutDKE, AsOperation(PutDKE)}});
  BuildTable(&t.keyParameters, "DravonKeyParameters", {kDravonPrivKeyClass.classId, kDravonKeyParametersView},
             {{kDravonGetParameters, AsOperation(GetParameters)},
              {kDravonSetParameters, AsOperation(SetParameters)}});
  BuildTable(&t.parameters, "DravonParameters", {kDravonExplicitParametersClass.classId, 0},
             {{kDravonQueryInterface, AsOperation(ParamsQuery)}, {kDravonGetExplicit, AsOperation(GetExplicit)}});
  BuildTable(&t.explicitParameters, "DravonExplicitParameters", kDravonExplicitParametersClass,
             {{kDravonQueryInterface, AsOperation(ParamsQuery)}, {kDravonGetExplicit, AsOperation(GetExplicit)},
              {kDravonSetExplicit, AsOperation(SetExplicit)}, {kDravonSetStandard, AsOperation(SetStandard)}});
  BuildTable(&t.namedParameters, "DravonNamedParameters", kDravonNamedParametersClass,
             {{kDravonQueryInterface, AsOperation(ParamsQuery)}, {kDravonIsNamed, AsOperation(IsNamed)},
              {kDravonGetNamed, AsOperation(GetNamed)}, {kDravonSetByOid, AsOperation(SetByOid)}});
  BuildTable(&t.parameterBlob, "DravonParameterBlob", kDravonParameterBlobClass,
             {{kDravonQueryInterface, AsOperation(ParamsQuery)}, {kDravonGetBlob, AsOperation(GetBlob)},
              {kDravonSetBlob, AsOperation(SetBlob)}});
  const std::initializer_list<StubEntry> protectedKey = {{kDravonProtect, AsOperation(Protect)},
                                                         {kDravonSetMode, AsOperation(SetMode)},
                                                         {kDravonSetKeyOption, AsOperation(SetKeyOption)}};
  BuildTable(&t.protectedKey, "DravonProtectedKey", kDravonProtectedKeyClass, protectedKey);
  BuildTable(&t.protectedEntryKey, "DravonProtectedKey", kDravonProtectedEntryKeyClass, protectedKey);
  BuildTable(&t.keyList, "DravonKeyList", kDravonKeyListClass, {{kDravonListAddKey, AsOperation(ListAddKey)}});
  return t;
}

}  // namespace

const StubTables& Tables() {
  static const StubTables tables = BuildTables();
  return tables;
}

DravonObject* CreateStubObject(uint32_t classId, uint32_t interfaceId) {
  const StubTables& t = Tables();
  const struct {
    DravonClass type;
    const StubTable* table;
    NodeKind kind;
  } kinds[] = {
      {kDravonContainerClass, &t.container, NodeKind::kContainer},
      {kDravonContainerEncoderClass, &t.encoder, NodeKind::kContainer},
      {kDravonContainerAttributesClass, &t.attributes, NodeKind::kContainer},
      {kDravonKeyListClass, &t.keyList, NodeKind::kKeyList},
      {kDravonKeyStoreClass, &t.keyStore, NodeKind::kKeyStore},
      {kDravonPrivKeyClass, &t.privKey, NodeKind::kPrivKey},
      {kDravonExplicitParametersClass, &t.explicitParameters, NodeKind::kParams},
      {kDravonNamedParametersClass, &t.namedParameters, NodeKind::kParams},
      {kDravonParameterBlobClass, &t.parameterBlob, NodeKind::kParams},
      {kDravonProtectedKeyClass, &t.protectedKey, NodeKind::kProtectedKey},
      {kDravonProtectedEntryKeyClass, &t.protectedEntryKey, NodeKind::kProtectedKey},
      {kDravonKeyReferenceClass, &t.reference, NodeKind::kReference},
  };
  for (const auto& k : kinds) {
    if (k.type.classId != classId || k.type.interfaceId != interfaceId) continue;
    Node* node = nullptr;
    switch (k.kind) {
      case NodeKind::kContainer: node = new ContainerNode; break;
      case NodeKind::kKeyList: node = new KeyListNode; break;
      case NodeKind::kKeyStore: node = new KeyStoreNode; break;
      case NodeKind::kPrivKey: node = new PrivKeyNode; break;
      case NodeKind::kParams: node = new ParamsNode; break;
      case NodeKind::kProtectedKey: node = new ProtectedKeyNode; break;
      case NodeKind::kReference: node = new ReferenceNode; break;
      default: return nullptr;
    }
    return Publish(node, k.table);
  }
  return nullptr;
}
