// What the hardware-crypto and random-number objects do when a token step
// fails: they ask for recovery (reconnecting, or logging in again from the
// stored password) and make the step once more when recovery answers
// kStatusSuccess.
//
// Recovery belongs to the user session (RecoverAfterError,
// transport/session/session_recovery.h); the library's first-use
// initialisation installs it here with SetStepRecovery, before any object
// can be handed out. Until then recovery answers the failure unchanged, so
// no step is repeated.
#pragma once

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// kStatusSuccess when the failed step may be made once more, else a failure.
using StepRecovery = TokenStatus (*)(TokenConnection* connection, TokenStatus failure);

// Installs the recovery; nullptr puts back the one that recovers nothing.
void SetStepRecovery(StepRecovery recovery);

// Asks the installed recovery about a failure.
TokenStatus RecoverFailedStep(TokenConnection* connection, TokenStatus failure);

// Makes the step; when it fails and recovery answers kStatusSuccess, makes it
// once more. The last answer of the step, or the failure when recovery
// declined.
template <typename Step>
TokenStatus WithRecovery(TokenConnection* connection, Step step) {
  const TokenStatus status = step();
  if (status == kStatusSuccess) return status;
  if (RecoverFailedStep(connection, status) != kStatusSuccess) return status;
  return step();
}
