// The pause between two tries while a token is busy or its reader mutex is
// taken (kBusyPauseMs, transport/protocol/token_limits.h).
#pragma once

#include <cstdint>

void BusyPause();

// Test seam: the pause calls this with its length instead of sleeping.
// nullptr puts the sleep back.
void SetBusyPauseForTesting(void (*pause)(uint32_t ms));
