#include "platform/posix/object_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr char kObjectFolder[] = "/dev/shm/";

std::atomic<uint32_t> gTemporaryCount{0};

}  // namespace

std::string ObjectFilePath(NamedObjectKind kind, const char* name) {
  return kObjectFolder + ObjectFileName(static_cast<uint32_t>(geteuid()), kind, name);
}

std::string TemporaryObjectFilePath() {
  return kObjectFolder + std::string("vtn.") + std::to_string(geteuid()) + ".t." +
         std::to_string(getpid()) + "." + std::to_string(gTemporaryCount.fetch_add(1));
}

bool ObjectFileIsPrivate(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
