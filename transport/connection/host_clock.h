// The host's clock as the token clock is synchronised to it.
#pragma once

#include <cstdint>

// Seconds since 1 January 1970 UTC, cut to 32 bits.
uint32_t HostClockSeconds();

// Test seam: the host clock answers through this function. nullptr puts the
// system clock back.
void SetHostClockForTesting(uint32_t (*clock)());
