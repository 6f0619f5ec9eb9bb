// Settings of the key-container and parameter-file services. They are fixed
// here, at build time: the library reads no registry keys, environment
// variables or configuration files.
#pragma once

#include <cstdint>

// The 32-byte key under which the host protects the plain contents of
// protected values and protected curves: the ASCII bytes of
// "VX.VTokNerit1C parameter files  " (two blanks at the end). Files written
// under one value read back only under the same value.
inline constexpr uint8_t kFileProtectionKey[32] = {
    'V', 'X', '.', 'V', 'T', 'o', 'k', 'N', 'e', 'r', 'i', 't', '1', 'C', ' ', 'p',
    'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', ' ', 'f', 'i', 'l', 'e', 's', ' ', ' ',
};

// The 32-byte key under which the host envelopes substitution-table sets:
// the ASCII bytes of "VX.VTokNerit1C substitution sets".
inline constexpr uint8_t kSBoxSetKey[32] = {
    'V', 'X', '.', 'V', 'T', 'o', 'k', 'N', 'e', 'r', 'i', 't', '1', 'C', ' ', 's',
    'u', 'b', 's', 't', 'i', 't', 'u', 't', 'i', 'o', 'n', ' ', 's', 'e', 't', 's',
};
