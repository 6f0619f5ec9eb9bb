#include "plugin/entry/rejected_passwords.h"

#include <cstring>

#include "plugin/entry/plugin_entry.h"
#include "plugin/entry/rejected_password_cache.h"

namespace {

// The module lock for a scope.
class PluginLockHold {
 public:
  PluginLockHold() { EnterPluginLock(); }
  ~PluginLockHold() { LeavePluginLock(); }
  PluginLockHold(const PluginLockHold&) = delete;
  PluginLockHold& operator=(const PluginLockHold&) = delete;
};

// Releases a copy the cache did not take.
struct PendingCopy {
  char* copy;
  ~PendingCopy() {
    if (copy != nullptr) FreeCachedPassword(copy);
  }
};

}  // namespace

bool RefuseRejectedPassword(const char* name, const char* password) {
  PluginLockHold module;
  RejectedPasswordCache* cache = PluginCache();
  if (cache == nullptr) return false;
  RejectedPasswordCache::Hold hold(*cache);
  void* value = nullptr;
  if (!cache->Find(name, &value)) return false;
  if (std::strcmp(static_cast<const char*>(value), password) == 0) return true;
  cache->Erase(name);
  return false;
}

void ForgetRejectedPassword(const char* name) {
  PluginLockHold module;
  RejectedPasswordCache* cache = PluginCache();
  if (cache != nullptr) cache->Erase(name);
}

void RememberRejectedPassword(const char* name, const char* password) {
  // Made before any lock is taken; released here unless the cache takes it.
  PendingCopy pending{CopyRejectedPassword(password)};
  PluginLockHold module;
  RejectedPasswordCache* cache = PluginCache();
  if (cache == nullptr) return;
  if (cache->Insert(name, pending.copy)) pending.copy = nullptr;
}
