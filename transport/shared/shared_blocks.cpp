#include "transport/shared/shared_blocks.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/shared_section.h"
#include "transport/protocol/token_status.h"

namespace {

// Process-wide handles, made once: the test whether one exists is repeated
// under the global mutex, and a thread that made a second one closes it.
std::atomic<NamedMutex*> g_global_mutex{nullptr};
std::atomic<SharedSection*> g_session_block{nullptr};
std::atomic<SharedSection*> g_key_cache_block{nullptr};

// Whether the blocks were found whole when the global mutex was last taken.
// A block cut short by another process is then treated as not mapped, so
// that no slot access reaches past its end.
std::atomic<bool> g_blocks_whole{true};

std::atomic<bool> g_handle_table_ready{false};
RegisteredHandleTable g_handle_table;

std::atomic<uint32_t> g_wait_ms{kNamedMutexWaitMs};

constexpr size_t kMaxSuffix = 32;
char g_name_suffix[kMaxSuffix + 1] = "";

// Longest name: "Global\" + "VTNerit1CKeysMemory" + suffix.
constexpr size_t kNameCapacity = 64 + kMaxSuffix;

void BuildName(char (&out)[kNameCapacity], const char* scope, const char* name) {
  std::snprintf(out, sizeof out, "%s%s%s", scope, name, g_name_suffix);
}

bool Taken(MutexWaitResult result) {
  return result == kMutexAcquired || result == kMutexAbandoned;
}

bool TakeGlobalMutex() {
  return Taken(WaitNamedMutex(g_global_mutex.load(std::memory_order_acquire), g_wait_ms.load()));
}

void GiveGlobalMutex() { ReleaseNamedMutex(g_global_mutex.load(std::memory_order_acquire)); }

// The "Global\" name first; when that cannot be created or opened, "Local\".
// A "Global\" block that is there but that this process cannot map is a
// failure: under "Local\" this process would keep a table of its own beside
// the one the others share.
SharedSection* OpenBlock(const char* name, uint32_t size) {
  char full[kNameCapacity];
  BuildName(full, "Global\\", name);
  SharedSectionOpen result = kSectionNotOpened;
  SharedSection* section = OpenSharedSection(full, size, &result);
  if (result != kSectionNotOpened) return section;
  BuildName(full, "Local\\", name);
  return OpenSharedSection(full, size);
}

SessionSlot* SessionSlots() {
  if (!g_blocks_whole.load(std::memory_order_acquire)) return nullptr;
  return static_cast<SessionSlot*>(
      SharedSectionView(g_session_block.load(std::memory_order_acquire)));
}

KeyCacheSlot* KeyCacheSlots() {
  if (!g_blocks_whole.load(std::memory_order_acquire)) return nullptr;
  return static_cast<KeyCacheSlot*>(
      SharedSectionView(g_key_cache_block.load(std::memory_order_acquire)));
}

template <typename Slot>
uint32_t FindSlot(const Slot* slots, uint32_t serial) {
  if (slots == nullptr) return kSharedSlotCount;
  for (uint32_t i = 0; i < kSharedSlotCount; ++i) {
    if (slots[i].serial == serial) return i;
  }
  return kSharedSlotCount;
}

}  // namespace

bool EnsureGlobalMutex() {
  if (g_global_mutex.load(std::memory_order_acquire) != nullptr) return true;

  char name[kNameCapacity];
  BuildName(name, "", kGlobalMutexName);
  NamedMutex* fresh = OpenNamedMutex(name);
  if (fresh == nullptr) return false;
  if (!Taken(WaitNamedMutex(fresh, g_wait_ms.load()))) {
    CloseNamedMutex(fresh);
    return false;
  }
  NamedMutex* none = nullptr;
  const bool stored = g_global_mutex.compare_exchange_strong(none, fresh, std::memory_order_acq_rel);
  ReleaseNamedMutex(fresh);
  if (!stored) CloseNamedMutex(fresh);  // another thread was first
  return true;
}

bool EnsureSharedMemory() {
  if (g_session_block.load(std::memory_order_acquire) != nullptr) return true;
  if (!EnsureGlobalMutex() || !TakeGlobalMutex()) return false;

  bool ready = g_session_block.load(std::memory_order_acquire) != nullptr;
  if (!ready) {
    SharedSection* session = OpenBlock(kSessionBlockName, kSessionBlockSize);
    SharedSection* keys = session ? OpenBlock(kKeyCacheBlockName, kKeyCacheBlockSize) : nullptr;
    if (keys != nullptr) {
      // The session block is the mark that both exist: published last.
      g_key_cache_block.store(keys, std::memory_order_release);
      g_session_block.store(session, std::memory_order_release);
      g_blocks_whole.store(true, std::memory_order_release);  // checked as they were opened
      ready = true;
    } else {
      CloseSharedSection(session);
    }
  }
  GiveGlobalMutex();
  return ready;
}

RegisteredHandleTable& ProcessHandleTable() { return g_handle_table; }

bool EnsureHandleTable() {
  if (g_handle_table_ready.load(std::memory_order_acquire)) return true;
  if (!EnsureGlobalMutex() || !TakeGlobalMutex()) return false;

  bool ready = g_handle_table_ready.load(std::memory_order_acquire);
  if (!ready) {
    std::memset(g_handle_table.entries, 0, sizeof g_handle_table.entries);
    ready = InitLocalLock(&g_handle_table.lock);
    g_handle_table_ready.store(ready, std::memory_order_release);
  }
  GiveGlobalMutex();
  return ready;
}

void ReleaseTransportObjects() {
  NamedMutex* mutex = g_global_mutex.load(std::memory_order_acquire);
  if (mutex == nullptr) return;
  if (!Taken(WaitNamedMutex(mutex, g_wait_ms.load()))) return;  // kept until the process ends

  CloseSharedSection(g_session_block.exchange(nullptr, std::memory_order_acq_rel));
  CloseSharedSection(g_key_cache_block.exchange(nullptr, std::memory_order_acq_rel));
  g_global_mutex.store(nullptr, std::memory_order_release);
  ReleaseNamedMutex(mutex);
  CloseNamedMutex(mutex);
}

TokenStatus LockSharedBlocks() {
  if (!TakeGlobalMutex()) return kStatusBusy;
  SharedSection* session = g_session_block.load(std::memory_order_acquire);
  SharedSection* keys = g_key_cache_block.load(std::memory_order_acquire);
  const bool whole = session == nullptr || (SharedSectionWhole(session) && SharedSectionWhole(keys));
  g_blocks_whole.store(whole, std::memory_order_release);
  return kStatusSuccess;
}

void UnlockSharedBlocks() { GiveGlobalMutex(); }

uint32_t FindSessionSlot(uint32_t serial) { return FindSlot(SessionSlots(), serial); }

uint32_t FindKeyCacheSlot(uint32_t serial) { return FindSlot(KeyCacheSlots(), serial); }

SessionSlot* SessionSlotAt(uint32_t index) {
  SessionSlot* slots = SessionSlots();
  return slots != nullptr && index < kSharedSlotCount ? &slots[index] : nullptr;
}

KeyCacheSlot* KeyCacheSlotAt(uint32_t index) {
  KeyCacheSlot* slots = KeyCacheSlots();
  return slots != nullptr && index < kSharedSlotCount ? &slots[index] : nullptr;
}

bool SharedBlocksMapped() { return SessionSlots() != nullptr; }

uint32_t NamedMutexWaitMs() { return g_wait_ms.load(); }

bool TakeNamedMutex(NamedMutex* mutex) { return Taken(WaitNamedMutex(mutex, g_wait_ms.load())); }

void SetSharedObjectNameSuffixForTesting(const char* suffix) {
  std::snprintf(g_name_suffix, sizeof g_name_suffix, "%s", suffix == nullptr ? "" : suffix);
}

void SetNamedMutexWaitForTesting(uint32_t milliseconds) { g_wait_ms.store(milliseconds); }
