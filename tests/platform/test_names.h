// Names for the named objects of one test, unique across the test processes
// that ctest runs side by side.
#pragma once

#include <string>

// scope is "Global" or "Local"; the name ends in tag (which may hold blanks).
std::string UniqueObjectName(const char* scope, const std::string& tag);

// Removes what the system keeps of a named object once all its handles are
// closed: the files of its mutex and section where objects are files.
void RemoveObjectRemains(const std::string& name);

// A unique name for a mutex or section that is removed again at the end of
// the test.
class TestObjectName {
 public:
  TestObjectName(const char* scope, const std::string& tag) : name_(UniqueObjectName(scope, tag)) {}
  ~TestObjectName() { RemoveObjectRemains(name_); }
  TestObjectName(const TestObjectName&) = delete;
  TestObjectName& operator=(const TestObjectName&) = delete;

  const char* c_str() const { return name_.c_str(); }
  const std::string& str() const { return name_; }

 private:
  std::string name_;
};
