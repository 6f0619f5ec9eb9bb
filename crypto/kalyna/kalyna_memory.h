// Where context records come from and go back to. The library's own
// definitions use the C heap; kept apart so that a test program can supply
// its own pair and look at a record as it is handed back.
#pragma once

#include <cstddef>

void* KalynaAllocateRecord(size_t size);
void KalynaReleaseRecord(void* record);
