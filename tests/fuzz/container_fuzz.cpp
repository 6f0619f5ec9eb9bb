// libFuzzer target for the sibling-library stand-in's container decoder
// and for ExpandContainer over what it decodes. The stand-in's sources are
// compiled in, so the sanitizers see both sides. The first byte picks the
// path; the rest is the container. After every input no object and no
// buffer may be left. The stand-in's call log is emptied before each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "containers/conversion/vtoknerit1c_pki.h"
#include "containers/sibling/dravon_loader.h"
#include "tools/dravon-stub/dravon_stub.h"

extern "C" int DRAVON_CALL PKIGetInterface(DravonInterface** out);
extern "C" void DRAVON_CALL DravonStubStatus(struct DravonStubStatus* status);
extern "C" void DRAVON_CALL DravonStubReset(uint32_t failAt);

namespace {

DravonInterface* Library() {
  static DravonInterface* library = [] {
    DravonInterface* l = nullptr;
    PKIGetInterface(&l);
    PublishDravonInterface(l);
    return l;
  }();
  return library;
}

// Walks everything the decoder hands out.
void Walk(DravonInterface* library, const uint8_t* data, size_t size) {
  DravonRef container;
  if (DravonCreateObject(library, kDravonContainerAttributesClass, container.Out()) != 0) return;
  const DravonBlob in = {static_cast<uint32_t>(size), const_cast<uint8_t*>(data)};
  uint32_t entries = 0;
  if (DravonDecode(container.get(), &in) != 0 || DravonGetEntryCount(container.get(), &entries) != 0) return;
  for (uint32_t e = 0; e < entries; ++e) {
    DravonRef entry;
    if (DravonGetEntry(container.get(), e, entry.Out()) != 0) continue;
    uint32_t keys = 0;
    DravonEntryGetKeyCount(entry.get(), &keys);
    for (uint32_t k = 0; k < keys; ++k) {
      DravonRef locked, reference, opened;
      uint32_t hasReference = 0;
      if (DravonEntryGetKey(entry.get(), k, locked.Out(), &hasReference, reference.Out()) != 0) continue;
      DravonOpenWithPassword(locked.get(), "fuzz", opened.Out());
    }
    DravonBuffer value(library);
    DravonGetEntryAttribute(container.get(), "fuzz", entry.get(), "1.3.6.1.4.1.61837.2.12.10", value.Out());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DravonInterface* library = Library();
  // Each input starts from an empty call log and count, as a test does.
  DravonStubReset(0);
  const uint8_t* container = data + 1;
  const uint32_t containerSize = static_cast<uint32_t>(size - 1);
  if (data[0] % 2 == 0) {
    Walk(library, container, containerSize);
  } else {
    VTokNerit1CPKI media;
    media.SetPassword("user password 1");
    media.IsCompactContainer(container, containerSize);
    uint8_t* full = nullptr;
    uint32_t fullSize = 0;
    if (media.ExpandContainer(container, containerSize, &full, &fullSize) == 1) media.FreeDravonBuffer(full);
  }
  struct DravonStubStatus status = {};
  DravonStubStatus(&status);
  if (status.liveObjects != 0 || status.outstandingBuffers != 0 || status.foreignFrees != 0) std::abort();
  return 0;
}
