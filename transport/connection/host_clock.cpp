#include "transport/connection/host_clock.h"

#include <atomic>

#include "platform/clock.h"

namespace {

std::atomic<uint32_t (*)()> g_clockForTesting{nullptr};

}  // namespace

uint32_t HostClockSeconds() {
  if (uint32_t (*clock)() = g_clockForTesting.load(std::memory_order_acquire)) return clock();
  return static_cast<uint32_t>(SecondsSince1970());
}

void SetHostClockForTesting(uint32_t (*clock)()) {
  g_clockForTesting.store(clock, std::memory_order_release);
}
