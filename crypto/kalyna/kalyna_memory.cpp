/*
 * Backs context records with malloc and free, leaving their contents uninitialised.
 */
#include "crypto/kalyna/kalyna_memory.h"

#include <cstdlib>

void* KalynaAllocateRecord(size_t size) { return std::malloc(size); }

void KalynaReleaseRecord(void* record) { std::free(record); }
