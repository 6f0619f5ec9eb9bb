// The stand-in's runtime: reference-counted objects and their views, tables
// whose unlisted positions trap loudly, the buffer registry, the call log
// and per-call fault injection.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "containers/sibling/dravon_interface.h"

// The answer of a call failed on purpose.
constexpr int kInjectedFailure = 100;
constexpr int kBadArgument = 8;

// One table: the operations first, so that an object's table pointer leads
// back to its name.
struct StubTable {
  DravonOperation operations[kDravonTableSize];
  const char* name;
  uint32_t classId;
  uint32_t interfaceId;
};

struct StubEntry {
  unsigned position;
  DravonOperation operation;
};

template <typename Function>
DravonOperation AsOperation(Function function) {
  return reinterpret_cast<DravonOperation>(function);
}

// Fills a table: Release and QueryInterface of every object, the listed
// positions, and a trap at every other position.
void BuildTable(StubTable* table, const char* name, DravonClass type, std::initializer_list<StubEntry> entries);

enum class NodeKind {
  kContainer, kEntry, kLockedKey, kReference, kKeyStore, kPrivKey, kParams, kProtectedKey, kKeyList,
};

// A reference-counted object. A view is a node of its own whose owner is the
// node holding the state; it keeps one reference to its owner.
struct Node : DravonObject {
  explicit Node(NodeKind kind);
  virtual ~Node();
  uint32_t references = 1;
  NodeKind kind;
  Node* owner = nullptr;  // the state holder; this node itself when not a view
};

// The state behind an object handed in, when it is of that kind.
Node* StateOf(DravonObject* object, NodeKind kind);
template <typename State>
State* As(DravonObject* object) {
  return static_cast<State*>(StateOf(object, State::kKind));
}

// Hands out a new view of state with that table (one reference).
DravonObject* NewView(Node* state, const StubTable* table);
// Gives the state its own table and hands it out.
DravonObject* Publish(Node* state, const StubTable* table);

int DRAVON_CALL ReleaseNode(DravonObject* object);

// Every call is logged under its name; a failable call answers true when
// the fault injection picks it.
bool CallFails(const char* name);
void NoteCall(const char* name);

// The buffer registry.
uint8_t* NewBuffer(uint32_t size);
bool FreeRegisteredBuffer(uint8_t* data);
// A registered copy of the bytes in the blob.
bool HandOut(const uint8_t* data, uint32_t size, DravonBlob* out);

// For the test exports.
struct DravonStubStatus;
void ReadStatus(DravonStubStatus* status);
void ResetCalls(uint32_t failAt);
uint32_t CopyCallLog(char* out, uint32_t size);
uint32_t Misbehaviour();
void SetMisbehaviour(uint32_t flags);
