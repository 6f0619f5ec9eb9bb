// Named sections as files in /dev/shm that live like paging-file sections:
// every process that maps one holds a shared lock on byte 0 of its file for
// as long as it does. A process that can lock that byte exclusively is the
// only holder, so it starts the section from zeros (a section whose holders
// all died keeps stale bytes until then). The exclusive test and the taking
// of the shared lock happen under a lock on byte 1, so two openers cannot
// both believe they are alone. The locks belong to the open file, not to the
// process, so one process may hold a section several times.
#include "platform/shared_section.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/clock.h"
#include "platform/object_name.h"
#include "platform/posix/object_file.h"

struct SharedSection {
  int fd;
  void* view;
  uint32_t size;
};

namespace {

constexpr off_t kHolderByte = 0;
constexpr off_t kCreationByte = 1;
// The creation lock is held for a few system calls only.
constexpr uint64_t kCreationWaitMs = 15000;

bool SetLock(int fd, off_t byte, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool TakeCreationLock(int fd) {
  const uint64_t start = MonotonicMilliseconds();
  while (!SetLock(fd, kCreationByte, F_WRLCK)) {
    if (errno != EAGAIN && errno != EACCES) return false;
    if (MonotonicMilliseconds() - start > kCreationWaitMs) return false;
    SleepMilliseconds(1);
  }
  return true;
}

// Under the creation lock: takes the holder lock, zeroing the file first
// when this is its only holder. The pages are reserved at once, as a Windows
// section commits its size at creation: a full /dev/shm then fails the open
// here instead of raising SIGBUS at the first write into the view.
bool BecomeHolder(int fd, uint32_t size) {
  if (SetLock(fd, kHolderByte, F_WRLCK)) {
    return ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0 && posix_fallocate(fd, 0, size) == 0 &&
           SetLock(fd, kHolderByte, F_RDLCK);
  }
  struct stat st;
  return SetLock(fd, kHolderByte, F_RDLCK) && fstat(fd, &st) == 0 &&
         st.st_size >= static_cast<off_t>(size);
}

// Opens or creates the object's file and becomes one of its holders: -1 when
// the object cannot be had (the same for every process of the user: a file
// that is not private, a short one, a creation lock not given in time).
int OpenHolderFile(const std::string& path, uint32_t size) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (!ObjectFileIsPrivate(fd) || fchmod(fd, 0600) != 0 || !TakeCreationLock(fd)) {
    close(fd);
    return -1;
  }
  const bool holder = BecomeHolder(fd, size);
  SetLock(fd, kCreationByte, F_UNLCK);
  if (holder) return fd;
  close(fd);
  return -1;
}

SharedSection* Answer(SharedSection* section, SharedSectionOpen how, SharedSectionOpen* result) {
  if (result != nullptr) *result = how;
  return section;
}

}  // namespace

SharedSection* OpenSharedSection(const char* name, uint32_t size, SharedSectionOpen* result) {
  if (name == nullptr || *name == '\0' || size == 0 || ObjectNameRefusedForTesting(name)) {
    return Answer(nullptr, kSectionNotOpened, result);
  }
  std::string path;
  try {
    path = ObjectFilePath(kNamedSectionObject, name);
  } catch (...) {  // out of memory: this process's own failure
    return Answer(nullptr, kSectionNotMapped, result);
  }
  const int fd = OpenHolderFile(path, size);
  if (fd < 0) return Answer(nullptr, kSectionNotOpened, result);
  void* view = ObjectViewRefusedForTesting(name)
                   ? MAP_FAILED
                   : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  SharedSection* section = view == MAP_FAILED ? nullptr : new (std::nothrow) SharedSection{fd, view, size};
  if (section == nullptr) {
    if (view != MAP_FAILED) munmap(view, size);
    close(fd);  // gives up the holder lock with the file
    return Answer(nullptr, kSectionNotMapped, result);
  }
  return Answer(section, kSectionOpened, result);
}

void* SharedSectionView(SharedSection* section) { return section == nullptr ? nullptr : section->view; }

bool SharedSectionWhole(SharedSection* section) {
  struct stat st;
  return section != nullptr && fstat(section->fd, &st) == 0 &&
         st.st_size >= static_cast<off_t>(section->size);
}

void CloseSharedSection(SharedSection* section) {
  if (section == nullptr) return;
  munmap(section->view, section->size);
  // The last holder gives the memory back; the next opener starts from zeros
  // whether or not this succeeds.
  if (TakeCreationLock(section->fd) && SetLock(section->fd, kHolderByte, F_WRLCK)) {
    (void)!ftruncate(section->fd, 0);
  }
  close(section->fd);
  delete section;
}
