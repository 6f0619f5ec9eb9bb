#include "common/secure_wipe.h"

#include <cstdint>

void SecureWipe(void* data, size_t length) {
  if (data == nullptr) return;
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) bytes[i] = 0;
  // Tell the compiler the memory may be read here, so the loop is kept.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}
