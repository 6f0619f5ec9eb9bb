// A number for the calling thread that no other thread of the process ever
// had or will have (system thread ids are given out again after a thread ends).
#pragma once

#include <cstdint>

uint64_t ThisThreadTag();
