// What tests read back from, and set in, the sibling-library stand-in.
//
// The gate's answers are set through the environment, read at every call,
// so that tests can steer it between two calls:
//   VX_DRAVON_STUB_VERSION        version number in GetVersionInfo (default 265)
//   VX_DRAVON_STUB_VERSION_FAILS  nonempty: GetVersionInfo answers 1
//   VX_DRAVON_STUB_COMPATIBILITY  answer of CheckCompatibility (default 0)
//   VX_DRAVON_STUB_PROBE_FAULTS   nonempty: LegacyProbe raises an access fault
//   VX_DRAVON_STUB_PROBE_THROWS   nonempty: LegacyProbe throws a C++ exception
//   VX_DRAVON_STUB_INITIALIZE     answer of PKIInitialize (default 0)
//   VX_DRAVON_STUB_GET_INTERFACE  answer of PKIGetInterface (default 0)
// The rest is reached through the exports below, by these names.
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

// The calls counted since it was loaded.
typedef void(DRAVON_CALL* DravonStubCallCountsFunction)(uint32_t counts[kDravonStubCountersSize]);
inline constexpr char kDravonStubCallCountsName[] = "DravonStubCallCounts";

struct DravonStubStatus {
  uint32_t liveObjects;         // objects not yet released, views included
  uint32_t outstandingBuffers;  // buffers handed out and not yet freed
  uint32_t calls;               // failable calls since the last reset
  uint32_t foreignFrees;        // FreeBuffer of bytes that were not ours
};
typedef void(DRAVON_CALL* DravonStubStatusFunction)(DravonStubStatus* status);
inline constexpr char kDravonStubStatusName[] = "DravonStubStatus";

// Starts counting calls from 0 again and clears the log; with failAt
// nonzero, the failAt-th failable call from now answers 100 and has no
// effect. Release and FreeBuffer are logged but never failed.
typedef void(DRAVON_CALL* DravonStubResetFunction)(uint32_t failAt);
inline constexpr char kDravonStubResetName[] = "DravonStubReset";

// The log of calls since the reset, one "Object.Operation" a line; copies
// what fits (terminated) and answers the full length. The log is kept to
// kDravonStubCallLogLimit bytes: a call that would pass the limit and the
// calls after it until the next reset are not logged, and the log ends with
// the line kDravonStubCallLogFull instead (a long run that never resets,
// such as a fuzzer's, stays within that).
typedef uint32_t(DRAVON_CALL* DravonStubCallLogFunction)(char* out, uint32_t size);
inline constexpr char kDravonStubCallLogName[] = "DravonStubCallLog";
inline constexpr uint32_t kDravonStubCallLogLimit = 1u << 20;
inline constexpr char kDravonStubCallLogFull[] = "(log full)\n";

// Deliberate misbehaviour, to test what callers check.
enum : uint32_t {
  kStubLongKeyData = 1,          // GetKeyData reports 77 bytes
  kStubUnterminatedOid = 2,      // GetNamed fills all 260 bytes without a terminator
  kStubReferenceWithoutFlag = 4, // an entry's GetKey hands out a reference with flag 0
  kStubSkipsDKE = 8,             // GetExplicit, GetNamed and FetchDKE leave the DKE unwritten
  kStubValueAfterKeysOpened = 16,  // GetContainerValue gives 0 until a key of the decoded container opens
};
typedef void(DRAVON_CALL* DravonStubMisbehaveFunction)(uint32_t flags);
inline constexpr char kDravonStubMisbehaveName[] = "DravonStubMisbehave";

// The content of a container as text (stub_model.h), opened with the
// password; answers 0, or nonzero for bytes or a password that fail.
typedef int(DRAVON_CALL* DravonStubDescribeFunction)(const uint8_t* data, uint32_t size, const char* password,
                                                     char* out, uint32_t outSize);
inline constexpr char kDravonStubDescribeName[] = "DravonStubDescribe";

// The stand-in built without PKIGetInterface.
#if defined(_WIN32)
inline constexpr char kDravonWithoutInterfaceFileName[] = "DravonWithoutInterface.dll";
#else
inline constexpr char kDravonWithoutInterfaceFileName[] = "DravonWithoutInterface.so";
#endif
