// Device names: a token's serial number, or a registered handle's number,
// written in decimal with at least six digits.
#pragma once

#include <cstddef>
#include <cstdint>

// A buffer for the longest name: a negative 32-bit number with its sign
// and the terminating zero.
constexpr size_t kDeviceNameBufferSize = 12;

// The decimal value of a text: leading white space, an optional sign, then
// digits up to the first other character; 0 when there are no digits. A
// value beyond the 32-bit signed range is held at its nearer limit.
int32_t ParseDeviceNumber(const char* text);

// Writes number as "%06d" (signed, zero-padded to six digits) with its
// terminating zero into name (kDeviceNameBufferSize bytes).
void FormatDeviceName(uint32_t number, char* name);
