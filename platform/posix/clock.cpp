#include "platform/clock.h"

#include <errno.h>
#include <time.h>

uint64_t SecondsSince1970() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec < 0 ? 0 : static_cast<uint64_t>(t.tv_sec);
}

uint64_t MonotonicMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void SleepMilliseconds(uint32_t ms) {
  timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
