// The built-in domain-parameter blob of the named set
// "1.3.6.1.4.1.61837.2.1.2", in the sibling library's blob form: compared and
// handed over byte for byte, never interpreted. It lives in its own unit so
// that it can be replaced as a whole (see the README): keys of this set
// convert correctly only with a library whose blob equals these bytes.
#pragma once

#include <cstdint>

inline constexpr uint32_t kBuiltinParameterBlobSize = 416;
inline constexpr char kBuiltinParameterBlobOid[] = "1.3.6.1.4.1.61837.2.1.2";

extern const uint8_t kBuiltinParameterBlob[kBuiltinParameterBlobSize];
