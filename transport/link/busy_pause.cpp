#include "transport/link/busy_pause.h"

#include <atomic>

#include "platform/clock.h"
#include "transport/protocol/token_limits.h"

namespace {

std::atomic<void (*)(uint32_t)> gPause{SleepMilliseconds};

}  // namespace

void BusyPause() { gPause.load()(kBusyPauseMs); }

void SetBusyPauseForTesting(void (*pause)(uint32_t ms)) {
  gPause.store(pause != nullptr ? pause : SleepMilliseconds);
}
