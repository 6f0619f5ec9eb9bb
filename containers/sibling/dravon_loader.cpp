#include "containers/sibling/dravon_loader.h"

#include <atomic>

#include "platform/dynamic_library.h"

#if defined(_WIN32)
const char kDravonFileName[] = "Dravon.dll";
#else
const char kDravonFileName[] = "Dravon.so";
#endif

namespace {

constexpr int kDravonMissing = 5;
constexpr int kDravonNotLoaded = 6;

struct DravonLoader {
  DynamicLibrary* module;
  DravonInitializeFunction initialize;
  DravonFinalizeFunction finalize;
  DravonGetInterfaceFunction getInterface;
  uint32_t references;
};

DravonLoader gLoader = {};
const char* gFileName = kDravonFileName;
std::atomic<DravonInterface*> gPublished{nullptr};

template <typename Function>
Function Resolve(const char* name) {
  return reinterpret_cast<Function>(FindDynamicSymbol(gLoader.module, name));
}

bool OpenModule() {
  gLoader.module = LoadDynamicLibrary(gFileName);
  if (gLoader.module == nullptr) return false;
  gLoader.initialize = Resolve<DravonInitializeFunction>(kDravonInitializeName);
  gLoader.finalize = Resolve<DravonFinalizeFunction>(kDravonFinalizeName);
  gLoader.getInterface = Resolve<DravonGetInterfaceFunction>(kDravonGetInterfaceName);
  if (gLoader.initialize != nullptr && gLoader.finalize != nullptr &&
      gLoader.getInterface != nullptr) {
    return true;
  }
  UnloadDynamicLibrary(gLoader.module);
  gLoader = {};
  return false;
}

}  // namespace

int LoadDravon() {
  if (gLoader.module == nullptr && !OpenModule()) return kDravonMissing;
  ++gLoader.references;
  const int answer = gLoader.initialize();
  if (answer != 0) {
    // A library that did not get ready keeps no reference of ours: it is
    // not finalized, and the last reference unloads it.
    if (--gLoader.references == 0) {
      UnloadDynamicLibrary(gLoader.module);
      gLoader = {};
    }
  }
  return answer;
}

int UnloadDravon() {
  if (gLoader.module == nullptr) return 0;
  if (--gLoader.references > 0) return 0;
  const int answer = gLoader.finalize();
  UnloadDynamicLibrary(gLoader.module);
  gLoader = {};
  return answer;
}

int GetDravonInterface(DravonInterface** out) {
  if (gLoader.module == nullptr) return kDravonNotLoaded;
  return gLoader.getInterface(out);
}

uint32_t DravonReferenceCount() { return gLoader.references; }

void SetDravonFileNameForTesting(const char* fileName) {
  gFileName = fileName != nullptr ? fileName : kDravonFileName;
}

void PublishDravonInterface(DravonInterface* library) { gPublished.store(library, std::memory_order_release); }

DravonInterface* PublishedDravonInterface() { return gPublished.load(std::memory_order_acquire); }
