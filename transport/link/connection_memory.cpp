#include "transport/link/connection_memory.h"

#include <atomic>
#include <cstdlib>

#include "common/secure_wipe.h"

namespace {

std::atomic<void (*)(const TokenConnection*)> g_freeHook{nullptr};

}  // namespace

TokenConnection* AllocateConnection() {
  return static_cast<TokenConnection*>(std::calloc(1, sizeof(TokenConnection)));
}

void FreeConnection(TokenConnection* connection) {
  if (connection == nullptr) return;
  SecureWipe(connection, sizeof(*connection));
  if (auto hook = g_freeHook.load(std::memory_order_acquire)) hook(connection);
  std::free(connection);
}

void SetConnectionFreeHookForTesting(void (*hook)(const TokenConnection* connection)) {
  g_freeHook.store(hook, std::memory_order_release);
}
