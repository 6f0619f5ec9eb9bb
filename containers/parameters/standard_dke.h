// The ten built-in GOST 28147-89 substitution tables.
#pragma once

#include <cstdint>

#include "include/vtoknerit1c.h"

// The 64 packed bytes of table index (0 to 9; 0 is DefaultDKE), or nullptr
// for any other index.
const uint8_t* StandardDKEAt(uint32_t index);
