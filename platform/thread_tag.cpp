#include "platform/thread_tag.h"

#include <atomic>

namespace {

std::atomic<uint64_t> gLastTag{0};

}  // namespace

uint64_t ThisThreadTag() {
  static thread_local const uint64_t tag = gLastTag.fetch_add(1, std::memory_order_relaxed) + 1;
  return tag;
}
