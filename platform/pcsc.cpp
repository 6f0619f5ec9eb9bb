/*
 * Selects the bound PC/SC table or, while none is bound, the system's.
 */
#include "platform/pcsc.h"

#include <atomic>

namespace {

std::atomic<const PcscApi*> g_bound{nullptr};

}  // namespace

const PcscApi& Pcsc() {
  // Pairs with the release store in BindPcsc.
  const PcscApi* api = g_bound.load(std::memory_order_acquire);
  return api != nullptr ? *api : SystemPcsc();
}

void BindPcsc(const PcscApi* api) {
  g_bound.store(api, std::memory_order_release);
}
