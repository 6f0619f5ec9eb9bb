// The part that the device and carrier objects share for their key
// containers: the media password, kept while the object is opened, and the
// conversion between the full form of a container (as the host writes it)
// and the compact form that the token's 3,068-byte area holds. Every
// decoding, encoding and key operation goes through the sibling library
// (containers/sibling/dravon_interface.h); the published interface is
// loaded once per conversion.
//
// Kept as the library's behaviour gives it: a standard DKE is dropped on
// compaction and not put back on expansion; parameters that are a
// standard-curve reference stay a reference; the keys and attributes of
// every entry of a container are merged into one key store, and so into one
// entry of the new container.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/sibling/dravon_interface.h"

constexpr size_t kMaxMediaPasswordLength = 64;

// Identifiers the conversion moves and recognises.
inline constexpr char kContainerAttributeOid1[] = "1.3.6.1.4.1.61837.2.12.1";   // store type 6
inline constexpr char kContainerAttributeOid2[] = "1.3.6.1.4.1.61837.2.12.2";   // store type 7
inline constexpr char kCompactContainerMarker[] = "1.3.6.1.4.1.61837.2.12.10";  // store type 1024

// Attribute types of a key store.
constexpr uint32_t kStoreContainerOption = 5;
constexpr uint32_t kStoreAttribute1 = 6;
constexpr uint32_t kStoreAttribute2 = 7;
constexpr uint32_t kStoreMarker = 1024;

class VTokNerit1CPKI {
 public:
  VTokNerit1CPKI();
  // The stored password is wiped.
  ~VTokNerit1CPKI();
  VTokNerit1CPKI(const VTokNerit1CPKI&) = delete;
  VTokNerit1CPKI& operator=(const VTokNerit1CPKI&) = delete;

  // A password of 1 to 64 characters is stored; anything else (none, empty,
  // longer) leaves the stored password empty, all zero. Answers whether it
  // was stored.
  bool SetPassword(const char* password);
  // The stored password, empty when there is none.
  const char* StoredPassword() const { return password_; }

  // 1 when the bytes decode to a container one of whose entries carries the
  // compact-form marker.
  int IsCompactContainer(const uint8_t* data, uint32_t size);
  // 1 and the converted container in a library buffer (given back with
  // FreeDravonBuffer), or 0 with nothing handed out.
  int CompactContainer(const uint8_t* data, uint32_t size, uint8_t** compact, uint32_t* compactSize);
  int ExpandContainer(const uint8_t* data, uint32_t size, uint8_t** full, uint32_t* fullSize);
  // Gives back bytes that a conversion handed out; nullptr does nothing.
  void FreeDravonBuffer(uint8_t* bytes);

  // Internal to the conversion's units (conversion_context.h).
  struct KeyOut;
  struct Conversion;

 private:

  int Convert(const uint8_t* data, uint32_t size, bool expand, uint8_t** out, uint32_t* outSize);
  // The key opened with the stored password (either method), else with the
  // container password, which then serves this conversion's later steps.
  DravonRef OpenContainerKey(Conversion& c, DravonObject* lockedKey);
  DravonRef LoadKeyStore(Conversion& c, const uint8_t* data, uint32_t size);
  bool LoadEntry(Conversion& c, DravonObject* attributes, DravonObject* store, DravonObject* entry);
  DravonRef CompressDomainParameters(Conversion& c, DravonObject* parameters);
  bool CompactKey(Conversion& c, DravonObject* store, uint32_t index, KeyOut* out);
  bool ExpandDomainParameters(Conversion& c, DravonObject* parameters, DravonRef* expanded);
  bool ExpandKey(Conversion& c, DravonObject* store, uint32_t index, KeyOut* out);
  bool PackAttributes(Conversion& c, DravonObject* store, DravonBuffer* packed);
  bool UnpackAttributes(Conversion& c, DravonObject* store, DravonObject* list, uint32_t option);
  DravonRef ProtectKey(Conversion& c, uint32_t option, DravonObject* key);
  bool AddKeyToContainer(Conversion& c, DravonObject* list, uint32_t option, const KeyOut& key);
  bool AddContainerAttribute(Conversion& c, DravonObject* list, uint32_t option, const char* oid,
                             const DravonBlob& value);
  bool EncodeContainer(Conversion& c, DravonObject* list, bool protect, uint32_t option, DravonBuffer* out);

  char password_[kMaxMediaPasswordLength + 1];
};
