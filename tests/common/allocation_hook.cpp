#include "tests/common/allocation_hook.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

thread_local int successes_left = -1;  // -1: never fail

std::mutex watch_mutex;
const void* watched_block = nullptr;
size_t watched_length = 0;
std::vector<uint8_t>* released_bytes = nullptr;

bool ShouldFail() {
  if (successes_left < 0) return false;
  if (successes_left-- > 0) return false;
  return true;  // successes_left is now -1 again
}

void* Allocate(size_t size) {
  if (ShouldFail()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void Release(void* block) {
  if (block == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(watch_mutex);
    if (block == watched_block && released_bytes != nullptr) {
      const auto* bytes = static_cast<const uint8_t*>(block);
      released_bytes->assign(bytes, bytes + watched_length);
      watched_block = nullptr;
    }
  }
  std::free(block);
}

}  // namespace

void FailAllocationAfter(int successes) { successes_left = successes; }
void StopFailingAllocations() { successes_left = -1; }

void WatchRelease(const void* block, size_t length) {
  std::lock_guard<std::mutex> hold(watch_mutex);
  if (released_bytes == nullptr) released_bytes = new std::vector<uint8_t>;
  released_bytes->clear();
  watched_block = block;
  watched_length = length;
}

std::vector<uint8_t> ReleasedBytes() {
  std::lock_guard<std::mutex> hold(watch_mutex);
  return released_bytes == nullptr ? std::vector<uint8_t>() : *released_bytes;
}

void* operator new(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
