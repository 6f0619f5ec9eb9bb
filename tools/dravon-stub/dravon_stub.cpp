// A stand-in for the maker's sibling library "Dravon", written from what
// the plug-in expects of it: its three entry points, the interface object,
// the objects of stub_objects.h with their own container codec
// (stub_model.h), and exports through which tests read its counters, log
// and buffers and make single calls fail (dravon_stub.h).
// Built with DRAVON_STUB_WITHOUT_GET_INTERFACE, it lacks PKIGetInterface.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/dravon-stub/dravon_stub.h"
#include "tools/dravon-stub/stub_model.h"
#include "tools/dravon-stub/stub_objects.h"

#if defined(_WIN32)
#define DRAVON_STUB_EXPORT
#else
#define DRAVON_STUB_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Indexed by DravonStubCounter, whose last enumerator is the array's length.
uint32_t gCounts[kDravonStubCountersSize];
// In the first page, which is never mapped; volatile, so that the faulting
// store is made as written.
volatile uintptr_t gFaultAddress = 8;

// Unset and empty variables both give the fallback. Other text is read as decimal up to the first
// character that does not fit, so "12x" gives 12 and "abc" gives 0, not the fallback.
long Setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

// Only emptiness is tested, so the value "0" sets the flag as well.
bool Flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Fills the release slot. The interface object is a static of TheInterface, so there is nothing to
// free and it stays usable after a release.
int DRAVON_CALL KeepInterface(DravonObject*) { return 0; }

// Clears the result before refusing, so the caller is not left with a stale pointer.
int DRAVON_CALL QueryInterfaceObject(DravonObject*, uint32_t, void** out) {
  if (out != nullptr) *out = nullptr;
  return kDravonNotSupported;
}

int DRAVON_CALL GetVersionInfo(DravonObject*, uint32_t* info) {
  // Counted before the failure setting is looked at, so refused calls show in the counter too; a
  // refused call leaves info unwritten.
  ++gCounts[kDravonStubGetVersionInfo];
  if (Flag("VX_DRAVON_STUB_VERSION_FAILS")) return 1;
  for (unsigned i = 0; i < kDravonVersionInfoWords; ++i) info[i] = 0;
  info[0] = static_cast<uint32_t>(Setting("VX_DRAVON_STUB_VERSION", 265));
  return 0;
}

int DRAVON_CALL LegacyProbe(DravonObject*, const char*, uint32_t* word) {
  ++gCounts[kDravonStubLegacyProbe];
  // The fault is tested before the exception, so with both variables set the store comes first.
  // The call has already been counted by then.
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

int DRAVON_CALL AllocateBuffer(DravonObject*, DravonBlob* blob, uint32_t size) {
  // An injected failure returns before the blob is touched, which keeps the promise that a failed
  // call has no effect.
  if (CallFails("Interface.AllocateBuffer")) return kInjectedFailure;
  if (blob == nullptr) return kBadArgument;
  blob->data = NewBuffer(size);
  blob->size = size;
  return 0;
}

// Size 0 stands for a bare pointer: the registry knows the size.
int DRAVON_CALL FreeBuffer(DravonObject*, DravonBlob* blob) {
  // Logged through NoteCall rather than CallFails, because freeing is never made to fail on
  // request.
  NoteCall("Interface.FreeBuffer");
  if (blob == nullptr) return kBadArgument;
  // A blob without data counts as freed. As a successful call clears the pointer below, freeing
  // the same blob twice answers 0 both times.
  if (blob->data == nullptr) return 0;
  // Bytes the registry does not know are refused, and the blob keeps its pointer and size.
  if (!FreeRegisteredBuffer(blob->data)) return kBadArgument;
  blob->data = nullptr;
  blob->size = 0;
  return 0;
}

int DRAVON_CALL CreateObject(DravonObject*, uint32_t classId, uint32_t interfaceId, void** out) {
  if (CallFails("Interface.CreateObject")) return kInjectedFailure;
  if (out == nullptr) return kBadArgument;
  // For a pair that CreateStubObject does not make, the caller gets a null pointer along with the
  // answer 1.
  DravonObject* object = CreateStubObject(classId, interfaceId);
  *out = object;
  return object != nullptr ? 0 : 1;
}

// The identifier of a public key: Kupyna-256 over the key's bytes, then the
// 64 bytes of the table; 32 bytes.
int DRAVON_CALL CalcKeyIdentifier(DravonObject*, const uint8_t* key, uint32_t length, const uint8_t* dke,
                                  uint8_t* out) {
  if (CallFails("Interface.CalcKeyIdentifier")) return kInjectedFailure;
  // A null key is accepted only with length 0; the table is required and must hold 64 readable
  // bytes.
  if ((key == nullptr && length != 0) || dke == nullptr || out == nullptr) return kBadArgument;
  StubHash({{key, length}, {dke, 64}}, out);
  return 0;
}

StubTable BuildInterfaceTable() {
  StubTable table;
  BuildTable(&table, "DravonInterface", {0, 0},
             {{kDravonRelease, AsOperation(KeepInterface)},
              {kDravonQueryInterface, AsOperation(QueryInterfaceObject)},
              {kDravonGetVersionInfo, AsOperation(GetVersionInfo)},
              {kDravonAllocateBuffer, AsOperation(AllocateBuffer)},
              {kDravonFreeBuffer, AsOperation(FreeBuffer)},
              {kDravonCreateObject, AsOperation(CreateObject)},
              {kDravonLegacyProbe, AsOperation(LegacyProbe)},
              {kDravonCalcKeyIdentifier, AsOperation(CalcKeyIdentifier)},
              {kDravonCheckCompatibility, AsOperation(CheckCompatibility)}});
  return table;
}

// Both statics are built once, on the first call, and the table comes first because the interface
// object is initialised from it. Every caller gets the same object. The attribute is there for the
// build without PKIGetInterface, where nothing calls this.
[[maybe_unused]] DravonInterface* TheInterface() {
  static const StubTable table = BuildInterfaceTable();
  static DravonInterface library = {{table.operations}};
  return &library;
}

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
  // Any nonzero setting becomes the answer and hands out null, so callers can be tested against a
  // refusal.
  const int answer = static_cast<int>(Setting("VX_DRAVON_STUB_GET_INTERFACE", 0));
  *out = answer == 0 ? TheInterface() : nullptr;
  return answer;
}
#endif

DRAVON_STUB_EXPORT void DRAVON_CALL DravonStubCallCounts(uint32_t counts[kDravonStubCountersSize]) {
  for (unsigned i = 0; i < kDravonStubCountersSize; ++i) counts[i] = gCounts[i];
}

DRAVON_STUB_EXPORT void DRAVON_CALL DravonStubStatus(::DravonStubStatus* status) {
  if (status != nullptr) ReadStatus(status);
}

DRAVON_STUB_EXPORT void DRAVON_CALL DravonStubReset(uint32_t failAt) { ResetCalls(failAt); }

DRAVON_STUB_EXPORT uint32_t DRAVON_CALL DravonStubCallLog(char* out, uint32_t size) {
  return CopyCallLog(out, size);
}

DRAVON_STUB_EXPORT void DRAVON_CALL DravonStubMisbehave(uint32_t flags) { SetMisbehaviour(flags); }

DRAVON_STUB_EXPORT int DRAVON_CALL DravonStubDescribe(const uint8_t* data, uint32_t size, const char* password,
                                                      char* out, uint32_t outSize) {
  if (password == nullptr || out == nullptr || outSize == 0) return kBadArgument;
  std::string text;
  if (int answer = DescribeContainer(data, size, password, &text); answer != 0) return answer;
  // The terminator needs a byte of its own: a text of 10 characters needs outSize 11. A text that
  // does not fit answers 4 and leaves out unwritten, with no partial copy.
  if (text.size() >= outSize) return 4;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // extern "C"
