// Objects that the device object hands out and never destroys: the host may
// hold them after the device object is gone, so they live until the library
// is unloaded, and are freed then.
#pragma once

class RetainedObject {
 public:
  RetainedObject(const RetainedObject&) = delete;
  RetainedObject& operator=(const RetainedObject&) = delete;

 protected:
  // Joins the process's list of retained objects.
  RetainedObject();
  virtual ~RetainedObject() = default;

 private:
  friend void FreeRetainedObjects();
  RetainedObject* next_;
};

// Destroys every retained object. Only at library unload, when no host
// code can reach them any more.
void FreeRetainedObjects();
