#include "common/secure_wipe.h"

#include <cstring>

void SecureWipe(void* data, size_t length) {
  if (data == nullptr || length == 0) return;
  std::memset(data, 0, length);
  // The barrier tells the compiler that the zeroed memory may be read here, so
  // the store above is never dropped as dead, even just before a free.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}
