#include "tools/dravon-stub/stub_runtime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "tools/dravon-stub/dravon_stub.h"

namespace {

std::atomic<uint32_t> gLiveObjects{0};
std::atomic<uint32_t> gMisbehaviour{0};

struct Calls {
  std::mutex lock;
  uint32_t count = 0;
  uint32_t failAt = 0;
  std::string log;
  bool logFull = false;
  std::map<uint8_t*, uint32_t> buffers;
  uint32_t foreignFrees = 0;
};

// Appends one line while it fits in the limit, with room left for the
// closing line; after the first that does not, only that closing line.
void Log(Calls* calls, const char* name, const char* ending) {
  if (calls->logFull) return;
  const size_t room = kDravonStubCallLogLimit - (sizeof(kDravonStubCallLogFull) - 1);
  const size_t length = std::strlen(name) + std::strlen(ending);
  if (calls->log.size() + length > room) {
    calls->log += kDravonStubCallLogFull;
    calls->logFull = true;
    return;
  }
  calls->log += name;
  calls->log += ending;
}

Calls& TheCalls() {
  static Calls* calls = new Calls;  // outlives every caller, never destroyed
  return *calls;
}

template <unsigned Position>
int DRAVON_CALL Trap(DravonObject* object) {
  const StubTable* table = reinterpret_cast<const StubTable*>(object->operations);
  std::fprintf(stderr, "Dravon stand-in: %s (class %u, interface %u) has no operation at position %u\n",
               table->name, table->classId, table->interfaceId, Position);
  std::fflush(stderr);
  std::abort();
}

template <size_t... Positions>
void FillTraps(DravonOperation* operations, std::index_sequence<Positions...>) {
  ((operations[Positions] = AsOperation(&Trap<Positions>)), ...);
}

int DRAVON_CALL QueryNothing(DravonObject*, uint32_t, void** out) {
  if (CallFails("Object.QueryInterface")) return kInjectedFailure;
  if (out != nullptr) *out = nullptr;
  return kDravonNotSupported;
}

}  // namespace

void BuildTable(StubTable* table, const char* name, DravonClass type, std::initializer_list<StubEntry> entries) {
  FillTraps(table->operations, std::make_index_sequence<kDravonTableSize>());
  table->name = name;
  table->classId = type.classId;
  table->interfaceId = type.interfaceId;
  table->operations[kDravonRelease] = AsOperation(ReleaseNode);
  table->operations[kDravonQueryInterface] = AsOperation(QueryNothing);
  for (const StubEntry& entry : entries) table->operations[entry.position] = entry.operation;
}

Node::Node(NodeKind k) : DravonObject{nullptr}, kind(k), owner(this) { ++gLiveObjects; }

Node::~Node() { --gLiveObjects; }

Node* StateOf(DravonObject* object, NodeKind kind) {
  if (object == nullptr) return nullptr;
  Node* node = static_cast<Node*>(object)->owner;
  return node->kind == kind ? node : nullptr;
}

DravonObject* NewView(Node* state, const StubTable* table) {
  Node* view = new Node(state->kind);
  view->operations = table->operations;
  view->owner = state;
  ++state->references;
  return view;
}

DravonObject* Publish(Node* state, const StubTable* table) {
  state->operations = table->operations;
  return state;
}

int DRAVON_CALL ReleaseNode(DravonObject* object) {
  NoteCall("Object.Release");
  Node* node = static_cast<Node*>(object);
  if (--node->references > 0) return 0;
  if (node->owner != node) ReleaseNode(node->owner);
  delete node;
  return 0;
}

bool CallFails(const char* name) {
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  Log(&calls, name, "\n");
  return ++calls.count == calls.failAt;
}

void NoteCall(const char* name) {
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  Log(&calls, name, " (not failable)\n");
}

uint8_t* NewBuffer(uint32_t size) {
  uint8_t* data = new uint8_t[size != 0 ? size : 1]();
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  calls.buffers[data] = size;
  return data;
}

bool FreeRegisteredBuffer(uint8_t* data) {
  Calls& calls = TheCalls();
  uint32_t size = 0;
  {
    std::lock_guard<std::mutex> hold(calls.lock);
    auto found = calls.buffers.find(data);
    if (found == calls.buffers.end()) {
      ++calls.foreignFrees;
      std::fprintf(stderr, "Dravon stand-in: FreeBuffer of bytes it never handed out\n");
      return false;
    }
    size = found->second;
    calls.buffers.erase(found);
  }
  std::memset(data, 0, size);
  delete[] data;
  return true;
}

bool HandOut(const uint8_t* data, uint32_t size, DravonBlob* out) {
  if (out == nullptr) return false;
  out->data = NewBuffer(size);
  out->size = size;
  if (size != 0) std::memcpy(out->data, data, size);
  return true;
}

void ReadStatus(DravonStubStatus* status) {
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  status->liveObjects = gLiveObjects.load();
  status->outstandingBuffers = static_cast<uint32_t>(calls.buffers.size());
  status->calls = calls.count;
  status->foreignFrees = calls.foreignFrees;
}

void ResetCalls(uint32_t failAt) {
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  calls.count = 0;
  calls.failAt = failAt;
  calls.log.clear();
  calls.logFull = false;
}

uint32_t CopyCallLog(char* out, uint32_t size) {
  Calls& calls = TheCalls();
  std::lock_guard<std::mutex> hold(calls.lock);
  if (out != nullptr && size != 0) {
    const size_t n = calls.log.size() < size - 1 ? calls.log.size() : size - 1;
    std::memcpy(out, calls.log.data(), n);
    out[n] = '\0';
  }
  return static_cast<uint32_t>(calls.log.size());
}

uint32_t Misbehaviour() { return gMisbehaviour.load(); }
void SetMisbehaviour(uint32_t flags) { gMisbehaviour.store(flags); }
