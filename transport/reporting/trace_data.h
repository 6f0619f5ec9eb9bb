// The trace hook of the hardware-crypto operations.
#pragma once

#include <cstdint>

// Takes a label and a buffer of diagnostics and does nothing with them: no
// output, no effect. Answers 0.
int TraceData(const char* label, const void* data, uint32_t length);
