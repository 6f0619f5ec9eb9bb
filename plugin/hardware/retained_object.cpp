#include "plugin/hardware/retained_object.h"

#include <atomic>

namespace {

std::atomic<RetainedObject*> gRetained{nullptr};

}  // namespace

RetainedObject::RetainedObject() : next_(gRetained.load(std::memory_order_relaxed)) {
  while (!gRetained.compare_exchange_weak(next_, this, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
}

void FreeRetainedObjects() {
  RetainedObject* object = gRetained.exchange(nullptr, std::memory_order_acquire);
  while (object != nullptr) {
    RetainedObject* next = object->next_;
    delete object;
    object = next;
  }
}
