#include "plugin/hardware/step_recovery.h"

#include <atomic>

namespace {

TokenStatus RecoverNothing(TokenConnection*, TokenStatus failure) { return failure; }

std::atomic<StepRecovery> gRecovery{RecoverNothing};

}  // namespace

void SetStepRecovery(StepRecovery recovery) {
  gRecovery.store(recovery != nullptr ? recovery : RecoverNothing, std::memory_order_release);
}

TokenStatus RecoverFailedStep(TokenConnection* connection, TokenStatus failure) {
  return gRecovery.load(std::memory_order_acquire)(connection, failure);
}
