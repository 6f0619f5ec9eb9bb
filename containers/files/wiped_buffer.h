// A heap buffer for file contents that may be secret: allocated without
// throwing and overwritten with zeros before it is released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/secure_wipe.h"

class WipedBuffer {
 public:
  // size bytes, all zero; data() is nullptr when memory is short.
  explicit WipedBuffer(size_t size);
  ~WipedBuffer();
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_;
  size_t size_;
};

// A fixed-size work buffer, zero at the start, wiped when it goes.
template <uint32_t kSize>
struct WipedBytes {
  uint8_t bytes[kSize] = {};
  WipedBytes() = default;
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { SecureWipe(bytes, kSize); }
};
