// The library's entry: process attach and detach, the module lock, and the
// lazy initialisation that the first export call runs.
#pragma once

#include <cstdint>

#include "containers/sibling/dravon_interface.h"

class RejectedPasswordCache;

// The reasons of the library entry point, with the system's numbers.
constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kThreadAttach = 2;
constexpr uint32_t kThreadDetach = 3;

// Process attach makes the module lock ready and nothing else; process
// detach releases the transport's shared objects (the cache and the sibling
// library stay as they are). Always answers 1.
int PluginDllMain(void* instance, uint32_t reason, void* reserved);

// The module lock, around lazy initialisation and the whole of VXFinalize.
void EnterPluginLock();
void LeavePluginLock();

// With the module lock held: installs the user session's recovery for the
// hardware-crypto and random-number objects (step_recovery.h), creates the
// rejected-password cache when there is none (0 when it cannot be made; the
// library is then not touched), then loads the sibling library and passes
// its interface through the version gate unless it is held already. 1
// ready, 0 not ready.
int EnsureInitialized();

// The version gate: 1 when the interface may be used. A version above
// 264 passes when CheckCompatibility answers 0; otherwise (an older
// version, or no version) the library passes when LegacyProbe returns
// rather than faulting.
int CheckDravonInterface(DravonInterface* library);

// What the lazy initialisation made, or nullptr; the interface is the
// published one (containers/sibling/dravon_loader.h).
RejectedPasswordCache* PluginCache();
DravonInterface* PluginDravonInterface();
