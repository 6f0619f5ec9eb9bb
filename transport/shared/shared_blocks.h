// The named kernel objects through which the processes of a machine share
// their tokens: one mutex per reader (every exchange and every multi-step
// operation on its token), one global mutex (the shared blocks), and the two
// shared blocks "Memory" and "KeysMemory" with one slot per token.
//
// The objects are private to the user: processes of the same user share a
// token's session and caches; other users cannot open them.
//
// Lock order: a reader mutex first, then the global mutex. Both are
// recursive for their owning thread. Every wait lasts at most
// kNamedMutexWaitMs, and a mutex abandoned by its previous owner counts as
// acquired (the data it guards is used as that owner left it).
#pragma once

#include <cstdint>

#include "platform/named_mutex.h"
#include "transport/shared/registered_handle_table.h"
#include "transport/shared/shared_slots.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kNamedMutexWaitMs = 15000;

inline constexpr char kGlobalMutexName[] = "Global\\VTNerit1CMutex";
inline constexpr char kReaderMutexPrefix[] = "Global\\VTNerit1COpenMutex";
// The blocks are asked for under "Global\" first, then, when no such block
// can be created or opened, under "Local\".
inline constexpr char kSessionBlockName[] = "VTNerit1CMemory";
inline constexpr char kKeyCacheBlockName[] = "VTNerit1CKeysMemory";

// Each makes sure, once per process, that its objects exist; false when they
// cannot be made (or the global mutex is not acquired in time).
bool EnsureGlobalMutex();
// Both blocks, or neither.
bool EnsureSharedMemory();
// The registered-handle table: all entries free, its lock ready. It outlives
// ReleaseTransportObjects.
bool EnsureHandleTable();

// Unmaps and closes both blocks and closes the global mutex, under the global
// mutex; the process is then as before its first Ensure call (except for the
// handle table). When the mutex is not acquired, everything stays.
void ReleaseTransportObjects();

// The global mutex, for the operations that read or write the blocks:
// kStatusSuccess, or kStatusBusy when it is not acquired in time (or does
// not exist).
TokenStatus LockSharedBlocks();
void UnlockSharedBlocks();

// With the global mutex held: the first slot whose serial equals the value
// (0 finds the first free slot), or kSharedSlotCount when there is none or the
// blocks are not mapped.
uint32_t FindSessionSlot(uint32_t serial);
uint32_t FindKeyCacheSlot(uint32_t serial);

// With the global mutex held: slot index of the mapped block, or nullptr when
// the index is out of range or the block is not mapped.
SessionSlot* SessionSlotAt(uint32_t index);
KeyCacheSlot* KeyCacheSlotAt(uint32_t index);

// True while this process has both blocks mapped (it maps nothing).
bool SharedBlocksMapped();

// The wait of every named-mutex take, kNamedMutexWaitMs unless a test set
// another.
uint32_t NamedMutexWaitMs();

// Waits for a named mutex for NamedMutexWaitMs(): true when it was acquired
// or abandoned by its previous owner, false on a time-out or no mutex.
bool TakeNamedMutex(NamedMutex* mutex);

// Test seams, for use while no object is open. The suffix (at most 32
// characters) is appended to the names of the global mutex and of both blocks,
// so that a test's objects are its own. The wait replaces kNamedMutexWaitMs.
void SetSharedObjectNameSuffixForTesting(const char* suffix);
void SetNamedMutexWaitForTesting(uint32_t milliseconds);
