// The stand-in's objects: the state each kind of object holds, and the
// tables through which the library hands them out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/dravon-stub/stub_model.h"
#include "tools/dravon-stub/stub_runtime.h"

// How many keys of one decoded container have been opened; shared by the
// container and the entries and locked keys it handed out.
using OpenedKeys = std::shared_ptr<uint32_t>;

struct ContainerNode : Node {
  static constexpr NodeKind kKind = NodeKind::kContainer;
  ContainerNode() : Node(kKind) {}
  Container decoded;
  bool hasDecoded = false;
  OpenedKeys opened;
  std::vector<Entry> lists;
  uint32_t option = 0;
  bool protect = false;
  std::string password;
};

struct EntryNode : Node {
  static constexpr NodeKind kKind = NodeKind::kEntry;
  EntryNode() : Node(kKind) {}
  Entry entry;
  OpenedKeys opened;
};

struct LockedKeyNode : Node {
  static constexpr NodeKind kKind = NodeKind::kLockedKey;
  LockedKeyNode() : Node(kKind) {}
  LockedKey key;
  OpenedKeys opened;
};

struct ReferenceNode : Node {
  static constexpr NodeKind kKind = NodeKind::kReference;
  ReferenceNode() : Node(kKind) {}
  uint8_t value[32] = {};
};

struct StoreItem {
  KeyModel key;
  bool hasReference = false;
  uint8_t reference[32] = {};
};

struct KeyStoreNode : Node {
  static constexpr NodeKind kKind = NodeKind::kKeyStore;
  KeyStoreNode() : Node(kKind) {}
  std::vector<StoreItem> keys;
  std::map<uint32_t, Bytes> attributes;
};

struct PrivKeyNode : Node {
  static constexpr NodeKind kKind = NodeKind::kPrivKey;
  PrivKeyNode() : Node(kKind) {}
  ~PrivKeyNode() override { std::fill(key.bytes.begin(), key.bytes.end(), 0); }
  KeyModel key;
};

struct ParamsNode : Node {
  static constexpr NodeKind kKind = NodeKind::kParams;
  ParamsNode() : Node(kKind) {}
  Params params;
};

struct ProtectedKeyNode : Node {
  static constexpr NodeKind kKind = NodeKind::kProtectedKey;
  ProtectedKeyNode() : Node(kKind) {}
  uint32_t mode = 0;
  uint32_t option = 0;
  bool sealed = false;
  LockedKey locked;
};

struct KeyListNode : Node {
  static constexpr NodeKind kKind = NodeKind::kKeyList;
  KeyListNode() : Node(kKind) {}
  Entry entry;
};

struct StubTables {
  StubTable container, encoder, attributes, entry, entryAttributes, lockedKey, reference, keyStore,
      privKey, keyParameters, parameters, explicitParameters, namedParameters, parameterBlob, protectedKey,
      protectedEntryKey, keyList;
};
const StubTables& Tables();

// A new object of that class and interface, or nullptr for a pair the
// library does not make.
DravonObject* CreateStubObject(uint32_t classId, uint32_t interfaceId);
