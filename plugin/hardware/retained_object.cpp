#include "plugin/hardware/retained_object.h"

#include <atomic>

namespace {

// The list's lock: taken only for a few pointer writes, so a spin is
// enough, and it needs no making before the first object.
std::atomic_flag gListBusy = ATOMIC_FLAG_INIT;
RetainedObject* gRetained = nullptr;

class ListHold {
 public:
  ListHold() {
    while (gListBusy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~ListHold() { gListBusy.clear(std::memory_order_release); }
  ListHold(const ListHold&) = delete;
  ListHold& operator=(const ListHold&) = delete;
};

}  // namespace

RetainedObject::RetainedObject() {
  const ListHold hold;
  next_ = gRetained;
  if (next_ != nullptr) next_->previous_ = this;
  gRetained = this;
  listed_ = true;
}

RetainedObject::~RetainedObject() {
  const ListHold hold;
  if (!listed_) return;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    gRetained = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  listed_ = false;
}

void FreeRetainedObjects() {
  for (;;) {
    RetainedObject* object = nullptr;
    {
      const ListHold hold;
      object = gRetained;
      if (object == nullptr) return;
      gRetained = object->next_;
      if (gRetained != nullptr) gRetained->previous_ = nullptr;
      object->listed_ = false;
    }
    delete object;
  }
}
