// Wiping of secrets: keys, passwords, session keys and the contexts that held them.
#pragma once

#include <cstddef>

// Overwrites length bytes at data with zeros. The stores are followed by a
// compiler barrier, so they survive even when the memory is never read again
// (a buffer about to be freed, a local about to go out of scope).
void SecureWipe(void* data, size_t length);
