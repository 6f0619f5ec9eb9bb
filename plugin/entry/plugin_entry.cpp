#include "plugin/entry/plugin_entry.h"

#include <cstring>

#include "include/vtoknerit1c.h"
#include "platform/fault_guard.h"
#include "platform/local_lock.h"
#include "containers/sibling/dravon_loader.h"
#include "plugin/entry/rejected_password_cache.h"
#include "plugin/device/vtoknerit1c.h"
#include "plugin/device/vtoknerit1c_carrier.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/session/session_recovery.h"
#include "transport/shared/shared_blocks.h"

namespace {

// Versions up to this one have no compatibility check.
constexpr uint32_t kLastLegacyDravonVersion = 264;

const char kTypeNames[2][VX_TYPE_NAME_BUFFER_SIZE] = {VX_DEVICE_TYPE_NAME, VX_CARRIER_TYPE_NAME};
static_assert(sizeof(VX_DEVICE_TYPE_NAME) == 19 + 1);
static_assert(sizeof(VX_CARRIER_TYPE_NAME) == 27 + 1);

LocalLock gPluginLock;
RejectedPasswordCache* gCache = nullptr;

struct LegacyProbeCall {
  DravonInterface* library;
  uint32_t* word;
  bool threw;
};

// The guard catches processor faults; a language exception is caught here
// and fails the probe as a fault does.
void CallLegacyProbe(void* context) {
  LegacyProbeCall* call = static_cast<LegacyProbeCall*>(context);
  try {
    DravonLegacyProbe(call->library, "", call->word);
  } catch (...) {
    call->threw = true;
  }
}

void InitializeUnderPluginLock() {
  EnterPluginLock();
  EnsureInitialized();
  LeavePluginLock();
}

}  // namespace

int PluginDllMain(void*, uint32_t reason, void*) {
  if (reason == kProcessAttach) {
    InitLocalLock(&gPluginLock);
  } else if (reason == kProcessDetach) {
    ReleaseTransportObjects();
  }
  return 1;
}

void EnterPluginLock() { EnterLocalLock(&gPluginLock); }
void LeavePluginLock() { LeaveLocalLock(&gPluginLock); }

RejectedPasswordCache* PluginCache() { return gCache; }
DravonInterface* PluginDravonInterface() { return PublishedDravonInterface(); }

int CheckDravonInterface(DravonInterface* library) {
  if (library == nullptr) return 0;
  uint32_t info[kDravonVersionInfoWords] = {};
  if (DravonGetVersionInfo(library, info) == 0 && info[0] > kLastLegacyDravonVersion) {
    return DravonCheckCompatibility(library) == 0 ? 1 : 0;
  }
  LegacyProbeCall call = {library, &info[1], false};
  return RunGuardedCall(CallLegacyProbe, &call) == kGuardedCallReturned && !call.threw ? 1 : 0;
}

int EnsureInitialized() {
  // Before anything that can fail: every object handed out from here on
  // recovers its failed steps through the user session.
  SetStepRecovery(RecoverAfterError);
  if (gCache == nullptr) {
    try {
      gCache = new RejectedPasswordCache;
    } catch (...) {
      return 0;
    }
    gCache->SetDeletionCallback(FreeCachedPassword);
  }
  if (PublishedDravonInterface() != nullptr) return 1;
  if (LoadDravon() != 0) return 0;
  // Fetched into a local and gated there: no other thread sees the
  // interface before it passed, and it is published in one store.
  DravonInterface* library = nullptr;
  if (GetDravonInterface(&library) != 0 || CheckDravonInterface(library) == 0) {
    UnloadDravon();
    return 0;
  }
  PublishDravonInterface(library);
  return 1;
}

extern "C" {

VX_API_EXPORT int VX_API_CALL VXEnumDeviceTypes(int index, char* name) {
  InitializeUnderPluginLock();
  if (index != 0 && index != 1) return 1;
  if (name != nullptr) std::strcpy(name, kTypeNames[index]);
  return 0;
}

VX_API_EXPORT IVXVTNerit1C* VX_API_CALL VXGetInterface(const char* typeName) {
  InitializeUnderPluginLock();
  if (typeName == nullptr) return nullptr;
  if (std::strcmp(typeName, kTypeNames[0]) == 0) return CreateVTokNerit1C();
  if (std::strcmp(typeName, kTypeNames[1]) == 0) return CreateVTokNerit1CCarrier();
  return nullptr;
}

VX_API_EXPORT void VX_API_CALL VXFinalize() {
  EnterPluginLock();
  if (gCache != nullptr) {
    gCache->Destroy();
    delete gCache;
    gCache = nullptr;
  }
  if (PublishedDravonInterface() != nullptr) {
    // Withdrawn before the module goes.
    PublishDravonInterface(nullptr);
    UnloadDravon();
  }
  ReleaseTransportObjects();
  LeavePluginLock();
}

}  // extern "C"
