// A stand-in for the maker's sibling library "Dravon": its three entry
// points and an interface object with the operations the plug-in calls so
// far, at their positions.
//
// Its answers are set through the environment, read at every call, so that
// tests can steer it between two calls:
//   VX_DRAVON_STUB_VERSION        version number in GetVersionInfo (default 265)
//   VX_DRAVON_STUB_VERSION_FAILS  nonempty: GetVersionInfo answers 1
//   VX_DRAVON_STUB_COMPATIBILITY  answer of CheckCompatibility (default 0)
//   VX_DRAVON_STUB_PROBE_FAULTS   nonempty: LegacyProbe raises an access fault
//   VX_DRAVON_STUB_PROBE_THROWS   nonempty: LegacyProbe throws a C++ exception
//   VX_DRAVON_STUB_INITIALIZE     answer of PKIInitialize (default 0)
//   VX_DRAVON_STUB_GET_INTERFACE  answer of PKIGetInterface (default 0)
// Built with DRAVON_STUB_WITHOUT_GET_INTERFACE, it lacks PKIGetInterface.
//
// DravonStubCallCounts tells tests how often each entry point and gate
// operation ran.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "containers/sibling/dravon_interface.h"
#include "tools/dravon-stub/dravon_stub.h"

#if defined(_WIN32)
#define DRAVON_STUB_EXPORT
#else
#define DRAVON_STUB_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr unsigned kTableSize = 40;
constexpr int kNotSupported = 7;

uint32_t gCounts[kDravonStubCountersSize];
// In the first page, which is never mapped; volatile, so that the faulting
// store is made as written.
volatile uintptr_t gFaultAddress = 8;

long Setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

bool Flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

int DRAVON_CALL Release(DravonObject*) { return 0; }

int DRAVON_CALL QueryInterface(DravonObject*, uint32_t, void** out) {
  if (out != nullptr) *out = nullptr;
  return kNotSupported;
}

int DRAVON_CALL GetVersionInfo(DravonObject*, uint32_t* info) {
  ++gCounts[kDravonStubGetVersionInfo];
  if (Flag("VX_DRAVON_STUB_VERSION_FAILS")) return 1;
  for (unsigned i = 0; i < kDravonVersionInfoWords; ++i) info[i] = 0;
  info[0] = static_cast<uint32_t>(Setting("VX_DRAVON_STUB_VERSION", 265));
  return 0;
}

int DRAVON_CALL LegacyProbe(DravonObject*, const char*, uint32_t* word) {
  ++gCounts[kDravonStubLegacyProbe];
  if (Flag("VX_DRAVON_STUB_PROBE_FAULTS")) {
    *reinterpret_cast<volatile uint32_t*>(gFaultAddress) = 1;
  }
  if (Flag("VX_DRAVON_STUB_PROBE_THROWS")) throw std::runtime_error("legacy probe");
  if (word != nullptr) *word = 0;
  return 0;
}

int DRAVON_CALL CheckCompatibility(DravonObject*) {
  ++gCounts[kDravonStubCheckCompatibility];
  return static_cast<int>(Setting("VX_DRAVON_STUB_COMPATIBILITY", 0));
}

template <typename Function>
DravonOperation AsOperation(Function function) {
  return reinterpret_cast<DravonOperation>(function);
}

struct Table {
  DravonOperation operations[kTableSize];
  Table() : operations{} {
    operations[kDravonRelease] = AsOperation(Release);
    operations[kDravonQueryInterface] = AsOperation(QueryInterface);
    operations[kDravonGetVersionInfo] = AsOperation(GetVersionInfo);
    operations[kDravonLegacyProbe] = AsOperation(LegacyProbe);
    operations[kDravonCheckCompatibility] = AsOperation(CheckCompatibility);
  }
};

const Table gTable;
#if !defined(DRAVON_STUB_WITHOUT_GET_INTERFACE)
DravonInterface gInterface = {{gTable.operations}};
#endif

}  // namespace

extern "C" {

DRAVON_STUB_EXPORT int DRAVON_CALL PKIInitialize() {
  ++gCounts[kDravonStubInitialize];
  return static_cast<int>(Setting("VX_DRAVON_STUB_INITIALIZE", 0));
}

DRAVON_STUB_EXPORT int DRAVON_CALL PKIFinalize() {
  ++gCounts[kDravonStubFinalize];
  return 0;
}

#if !defined(DRAVON_STUB_WITHOUT_GET_INTERFACE)
DRAVON_STUB_EXPORT int DRAVON_CALL PKIGetInterface(DravonInterface** out) {
  ++gCounts[kDravonStubGetInterface];
  const int answer = static_cast<int>(Setting("VX_DRAVON_STUB_GET_INTERFACE", 0));
  *out = answer == 0 ? &gInterface : nullptr;
  return answer;
}
#endif

DRAVON_STUB_EXPORT void DRAVON_CALL DravonStubCallCounts(uint32_t counts[kDravonStubCountersSize]) {
  for (unsigned i = 0; i < kDravonStubCountersSize; ++i) counts[i] = gCounts[i];
}

}  // extern "C"
