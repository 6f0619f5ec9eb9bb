#include "tests/platform/test_names.h"

#include <atomic>
#include <random>

#if !defined(_WIN32)
#include <unistd.h>

#include "platform/posix/object_file.h"
#endif

namespace {

uint64_t ProcessMark() {
  static const uint64_t mark = [] {
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32) ^ source();
  }();
  return mark;
}

std::atomic<unsigned> gCount{0};

}  // namespace

std::string UniqueObjectName(const char* scope, const std::string& tag) {
  return std::string(scope) + "\\vtn-test." + std::to_string(ProcessMark()) + "." +
         std::to_string(gCount.fetch_add(1)) + " " + tag;
}

void RemoveObjectRemains(const std::string& name) {
#if !defined(_WIN32)
  unlink(ObjectFilePath(kNamedMutexObject, name.c_str()).c_str());
  unlink(ObjectFilePath(kNamedSectionObject, name.c_str()).c_str());
#else
  (void)name;
#endif
}
