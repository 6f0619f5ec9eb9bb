// Wall clock, monotonic clock and sleeping.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00:00 UTC.
uint64_t SecondsSince1970();

// Milliseconds on a clock that never goes back; only differences mean anything.
uint64_t MonotonicMilliseconds();

// Suspends the calling thread for at least ms milliseconds.
void SleepMilliseconds(uint32_t ms);
