// Objects that the device object hands out and never destroys: the host may
// hold them after the device object is gone, so they live until the library
// is unloaded, and are freed then. One that is destroyed before (the device
// object giving up on a half-made pair) leaves the list as it goes, so that
// the unload does not free it a second time.
#pragma once

class RetainedObject {
 public:
  RetainedObject(const RetainedObject&) = delete;
  RetainedObject& operator=(const RetainedObject&) = delete;

 protected:
  // Joins the process's list of retained objects.
  RetainedObject();
  // Leaves the list, unless the unload has taken it off already.
  virtual ~RetainedObject();

 private:
  friend void FreeRetainedObjects();
  RetainedObject* previous_ = nullptr;
  RetainedObject* next_ = nullptr;
  bool listed_ = false;
};

// Destroys every retained object. Only at library unload, when no host
// code can reach them any more.
void FreeRetainedObjects();
