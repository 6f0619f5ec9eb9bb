#include "containers/conversion/vtoknerit1c_pki.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "containers/conversion/conversion_context.h"
#include "containers/sibling/dravon_loader.h"

VTokNerit1CPKI::VTokNerit1CPKI() { std::memset(password_, 0, sizeof(password_)); }

VTokNerit1CPKI::~VTokNerit1CPKI() { SecureWipe(password_, sizeof(password_)); }

bool VTokNerit1CPKI::SetPassword(const char* password) {
  SecureWipe(password_, sizeof(password_));
  if (password == nullptr) return false;
  const size_t length = strnlen(password, kMaxMediaPasswordLength + 1);
  if (length == 0 || length > kMaxMediaPasswordLength) return false;
  std::memcpy(password_, password, length);
  return true;
}

int VTokNerit1CPKI::IsCompactContainer(const uint8_t* data, uint32_t size) {
  DravonInterface* library = PublishedDravonInterface();
  if (library == nullptr || data == nullptr) return 0;
  DravonRef container = Create(library, kDravonContainerClass);
  const DravonBlob in = {size, const_cast<uint8_t*>(data)};
  uint32_t count = 0;
  if (!container || DravonDecode(container.get(), &in) != kDravonOk ||
      DravonGetEntryCount(container.get(), &count) != kDravonOk) {
    return 0;
  }
  // Bounded by the entry count that the library reported.
  for (uint32_t index = 0; index < count; ++index) {
    DravonRef entry;
    if (DravonGetEntry(container.get(), index, entry.Out()) != kDravonOk || !entry) continue;
    DravonRef view;
    const int answer = DravonQueryInterface(entry.get(), kDravonEntryAttributesView, view.Out());
    entry.Reset();
    if (answer != kDravonOk || !view) return 0;
    DravonBuffer value(library);
    if (DravonFindAttribute(view.get(), kCompactContainerMarker, value.Out()) == kDravonOk) return 1;
  }
  return 0;
}

int VTokNerit1CPKI::CompactContainer(const uint8_t* data, uint32_t size, uint8_t** compact, uint32_t* compactSize) {
  return Convert(data, size, false, compact, compactSize);
}

int VTokNerit1CPKI::ExpandContainer(const uint8_t* data, uint32_t size, uint8_t** full, uint32_t* fullSize) {
  return Convert(data, size, true, full, fullSize);
}

void VTokNerit1CPKI::FreeDravonBuffer(uint8_t* bytes) {
  DravonInterface* library = PublishedDravonInterface();
  if (library == nullptr || bytes == nullptr) return;
  DravonBlob blob = {0, bytes};
  DravonFreeBuffer(library, &blob);
}

namespace {

// The store's container option: attribute 5 when it holds exactly 4 bytes.
uint32_t StoreOption(DravonInterface* library, DravonObject* store) {
  DravonBuffer value(library);
  if (DravonGetAttribute(store, kStoreContainerOption, value.Out()) != kDravonOk || value.size() != 4) return 0;
  return LoadLe32(value.data());
}

}  // namespace

int VTokNerit1CPKI::Convert(const uint8_t* data, uint32_t size, bool expand, uint8_t** out, uint32_t* outSize) {
  Conversion c = {PublishedDravonInterface(), password_};
  if (c.library == nullptr || data == nullptr || out == nullptr || outSize == nullptr) return 0;
  DravonRef store = LoadKeyStore(c, data, size);
  if (!store) return 0;
  const uint32_t option = StoreOption(c.library, store.get());
  uint32_t count = 0;
  if (DravonStoreGetKeyCount(store.get(), &count) != kDravonOk || count == 0) return 0;
  DravonRef list = Create(c.library, kDravonKeyListClass);
  if (!list) return 0;
  for (uint32_t index = 0; index < count; ++index) {
    KeyOut key;
    const bool made = expand ? ExpandKey(c, store.get(), index, &key) : CompactKey(c, store.get(), index, &key);
    if (!made || !AddKeyToContainer(c, list.get(), option, key)) return 0;
  }
  if (expand) {
    if (!UnpackAttributes(c, store.get(), list.get(), option)) return 0;
  } else {
    DravonBuffer packed(c.library);
    if (!PackAttributes(c, store.get(), &packed)) return 0;
    store.Reset();
    if (!AddContainerAttribute(c, list.get(), option, kCompactContainerMarker, packed.blob())) return 0;
  }
  store.Reset();
  DravonBuffer encoded(c.library);
  // The compact form carries no container protection; the full form is
  // protected with the conversion's password.
  if (!EncodeContainer(c, list.get(), expand, option, &encoded)) return 0;
  *outSize = encoded.size();
  *out = encoded.Take();
  return 1;
}
