#include "platform/clock.h"

#include <windows.h>

uint64_t SecondsSince1970() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr uint64_t k1601To1970 = 116444736000000000ull;  // in 100 ns ticks
  return ticks < k1601To1970 ? 0 : (ticks - k1601To1970) / 10000000u;
}

uint64_t MonotonicMilliseconds() { return GetTickCount64(); }

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }
