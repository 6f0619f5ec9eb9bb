/*
 * Allocates zeroed memory without throwing and wipes it before release.
 */
#include "containers/files/wiped_buffer.h"

#include <new>

#include "common/secure_wipe.h"

// Size 0 still allocates one byte, so a null data() always means that memory ran out.
WipedBuffer::WipedBuffer(size_t size) : data_(new (std::nothrow) uint8_t[size == 0 ? 1 : size]()), size_(size) {
  if (data_ == nullptr) size_ = 0;
}

WipedBuffer::~WipedBuffer() {
  if (data_ == nullptr) return;
  SecureWipe(data_, size_);
  delete[] data_;
}
