// What tests read back from the sibling-library stand-in.
#pragma once

#include <cstdint>

#include "containers/sibling/dravon_interface.h"

enum DravonStubCounter : unsigned {
  kDravonStubInitialize,
  kDravonStubFinalize,
  kDravonStubGetInterface,
  kDravonStubGetVersionInfo,
  kDravonStubLegacyProbe,
  kDravonStubCheckCompatibility,
  kDravonStubCountersSize,
};

// Exported by the stand-in under this name: the calls counted since it was
// loaded.
typedef void(DRAVON_CALL* DravonStubCallCountsFunction)(uint32_t counts[kDravonStubCountersSize]);
inline constexpr char kDravonStubCallCountsName[] = "DravonStubCallCounts";

// The stand-in built without PKIGetInterface.
#if defined(_WIN32)
inline constexpr char kDravonWithoutInterfaceFileName[] = "DravonWithoutInterface.dll";
#else
inline constexpr char kDravonWithoutInterfaceFileName[] = "DravonWithoutInterface.so";
#endif
