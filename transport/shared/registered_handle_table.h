// The process's table of card handles that the host registered: a device
// number 0xF4100 | i names entry i, whose handles are used as the host gave
// them and never disconnected by the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/local_lock.h"

constexpr uint32_t kRegisteredHandleCount = 128;

// As the host hands it over: 8 bytes, context first. Free while both are 0.
struct RegisteredHandle {
  uint32_t context;
  uint32_t card;
};
static_assert(offsetof(RegisteredHandle, context) == 0);
static_assert(offsetof(RegisteredHandle, card) == 4);
static_assert(sizeof(RegisteredHandle) == 8);

// Process-local. The lock covers the entries and is taken just for one read
// or change of an entry, never while this thread holds a named mutex or
// takes one, so it cannot join a lock cycle with them.
struct RegisteredHandleTable {
  RegisteredHandle entries[kRegisteredHandleCount];
  LocalLock lock;
};

// The process's table, all entries free and its lock ready once
// EnsureHandleTable (transport/shared/shared_blocks.h) has answered true.
RegisteredHandleTable& ProcessHandleTable();
