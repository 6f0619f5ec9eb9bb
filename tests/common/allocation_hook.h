// Test control over the program's operator new and delete (replaced in
// allocation_hook.cpp): make the calling thread's next allocations fail, and
// look at the bytes of a block at the moment it is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The calling thread's allocations succeed `successes` more times, then the
// next one fails (std::bad_alloc, or null for the nothrow forms), then all
// succeed again.
void FailAllocationAfter(int successes);
void StopFailingAllocations();

// While watched, the contents of the block at `block` are copied when it is
// released; ReleasedBytes() answers them (empty until the release).
void WatchRelease(const void* block, size_t length);
std::vector<uint8_t> ReleasedBytes();
