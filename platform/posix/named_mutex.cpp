// Named mutexes as process-shared, robust, recursive pthread mutexes, one per
// file in /dev/shm. A file is made complete under a temporary name and then
// linked into place, so an opener never sees a half-made mutex.
#include "platform/named_mutex.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <string>
#include <utility>

#include "platform/object_name.h"
#include "platform/posix/object_file.h"
#include "platform/thread_tag.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

constexpr uint32_t kRecordMagic = 0x584D5456;  // "VTMX"

struct SharedMutexRecord {
  uint32_t magic;
  uint32_t mutexSize;  // refuses a record made by a build with another layout
  pthread_mutex_t mutex;
};

// One per object and process, shared by all handles of the process to it: a
// robust mutex must be reached through one mapping only.
struct MappedMutex {
  std::string path;
  SharedMutexRecord* record = nullptr;
  int handles = 1;
  MappedMutex* next = nullptr;
};

}  // namespace

struct NamedMutex {
  MappedMutex* mapped;
  // The thread that holds the mutex through this handle and how often;
  // changed only by the holder.
  std::atomic<uint64_t> owner{0};
  uint32_t depth = 0;
};

namespace {

pthread_mutex_t gRegistryLock = PTHREAD_MUTEX_INITIALIZER;
MappedMutex* gRegistry = nullptr;

SharedMutexRecord* MapRecord(int fd) {
  void* view = mmap(nullptr, sizeof(SharedMutexRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<SharedMutexRecord*>(view);
}

bool InitRecord(SharedMutexRecord* record) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(&record->mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  if (!ok) return false;
  record->mutexSize = sizeof(pthread_mutex_t);
  record->magic = kRecordMagic;
  return true;
}

// Opens the complete record at path. Sets *absent when there is no file.
SharedMutexRecord* OpenRecord(const std::string& path, bool* absent) {
  *absent = false;
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *absent = errno == ENOENT;
    return nullptr;
  }
  struct stat st;
  SharedMutexRecord* record = nullptr;
  if (ObjectFileIsPrivate(fd) && fstat(fd, &st) == 0 &&
      st.st_size == static_cast<off_t>(sizeof(SharedMutexRecord))) {
    record = MapRecord(fd);
  }
  close(fd);
  if (record != nullptr &&
      (record->magic != kRecordMagic || record->mutexSize != sizeof(pthread_mutex_t))) {
    munmap(record, sizeof(SharedMutexRecord));
    record = nullptr;
  }
  return record;
}

// Makes a record under a temporary name and links it to path. Sets *lost
// when another process linked its own first.
SharedMutexRecord* CreateRecord(const std::string& path, bool* lost) {
  *lost = false;
  std::string temporary;
  try {
    temporary = TemporaryObjectFilePath();
  } catch (...) {  // out of memory
    return nullptr;
  }
  const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  SharedMutexRecord* record = nullptr;
  if (fchmod(fd, 0600) == 0 && ftruncate(fd, sizeof(SharedMutexRecord)) == 0) record = MapRecord(fd);
  if (record != nullptr && !InitRecord(record)) {
    munmap(record, sizeof(SharedMutexRecord));
    record = nullptr;
  }
  if (record != nullptr && link(temporary.c_str(), path.c_str()) != 0) {
    *lost = errno == EEXIST;
    pthread_mutex_destroy(&record->mutex);
    munmap(record, sizeof(SharedMutexRecord));
    record = nullptr;
  }
  unlink(temporary.c_str());
  close(fd);
  return record;
}

SharedMutexRecord* OpenOrCreateRecord(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool absent = false;
    if (SharedMutexRecord* record = OpenRecord(path, &absent)) return record;
    if (!absent) return nullptr;
    bool lost = false;
    if (SharedMutexRecord* record = CreateRecord(path, &lost)) return record;
    if (!lost) return nullptr;
  }
  return nullptr;
}

timespec DeadlineAfter(uint32_t timeoutMs) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += static_cast<time_t>(timeoutMs / 1000);
  t.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

// ThreadSanitizer's runtime sees pthread_mutex_unlock but has no interceptor
// for pthread_mutex_clocklock: without these two notes it takes every release
// for the release of a mutex never taken, and orders nothing by it.
void BeforeTimedLock(pthread_mutex_t* native) {
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_lock(native, __tsan_mutex_try_lock);
#else
  (void)native;
#endif
}

void AfterTimedLock(pthread_mutex_t* native, bool taken) {
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_post_lock(native, taken ? __tsan_mutex_try_lock
                                       : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
#else
  (void)native;
  (void)taken;
#endif
}

void NoteTaken(NamedMutex* mutex) {
  if (mutex->owner.load(std::memory_order_relaxed) == ThisThreadTag()) {
    ++mutex->depth;
  } else {
    mutex->owner.store(ThisThreadTag(), std::memory_order_relaxed);
    mutex->depth = 1;
  }
}

}  // namespace

NamedMutex* OpenNamedMutex(const char* name) {
  if (name == nullptr || *name == '\0' || ObjectNameRefusedForTesting(name)) return nullptr;
  std::string path;
  try {
    path = ObjectFilePath(kNamedMutexObject, name);
  } catch (...) {  // out of memory
    return nullptr;
  }
  NamedMutex* mutex = new (std::nothrow) NamedMutex;
  if (mutex == nullptr) return nullptr;
  pthread_mutex_lock(&gRegistryLock);
  MappedMutex* mapped = gRegistry;
  while (mapped != nullptr && mapped->path != path) mapped = mapped->next;
  if (mapped != nullptr) {
    ++mapped->handles;
  } else if (SharedMutexRecord* record = OpenOrCreateRecord(path)) {
    mapped = new (std::nothrow) MappedMutex;
    if (mapped == nullptr) {
      munmap(record, sizeof(SharedMutexRecord));
    } else {
      mapped->path = std::move(path);
      mapped->record = record;
      mapped->next = gRegistry;
      gRegistry = mapped;
    }
  }
  pthread_mutex_unlock(&gRegistryLock);
  if (mapped == nullptr) {
    delete mutex;
    return nullptr;
  }
  mutex->mapped = mapped;
  return mutex;
}

MutexWaitResult WaitNamedMutex(NamedMutex* mutex, uint32_t timeoutMs) {
  if (mutex == nullptr) return kMutexFailed;
  const timespec deadline = DeadlineAfter(timeoutMs);
  pthread_mutex_t* native = &mutex->mapped->record->mutex;
  BeforeTimedLock(native);
  int rc = pthread_mutex_clocklock(native, CLOCK_MONOTONIC, &deadline);
  AfterTimedLock(native, rc == 0 || rc == EOWNERDEAD);
  MutexWaitResult result = kMutexFailed;
  if (rc == 0) {
    result = kMutexAcquired;
  } else if (rc == EOWNERDEAD) {
    // The previous owner died holding it: take it over as it stands.
    result = pthread_mutex_consistent(native) == 0 ? kMutexAbandoned : kMutexFailed;
    if (result == kMutexFailed) pthread_mutex_unlock(native);
  } else if (rc == ETIMEDOUT) {
    return kMutexTimedOut;
  }
  if (result != kMutexFailed) NoteTaken(mutex);
  return result;
}

void ReleaseNamedMutex(NamedMutex* mutex) {
  if (mutex == nullptr || mutex->owner.load(std::memory_order_relaxed) != ThisThreadTag()) return;
  if (--mutex->depth == 0) mutex->owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&mutex->mapped->record->mutex);
}

bool SameNamedMutex(const NamedMutex* first, const NamedMutex* second) {
  // The registry keeps one mapping per object and process.
  return first != nullptr && second != nullptr && first->mapped == second->mapped;
}

void CloseNamedMutex(NamedMutex* mutex) {
  if (mutex == nullptr) return;
  while (mutex->depth > 0 && mutex->owner.load(std::memory_order_relaxed) == ThisThreadTag()) {
    ReleaseNamedMutex(mutex);
  }
  // A mutex still held through this handle by another thread stays on that
  // thread's robust list: its mapping must outlive the thread, so it is kept.
  const bool held = mutex->depth > 0;
  MappedMutex* mapped = mutex->mapped;
  delete mutex;
  pthread_mutex_lock(&gRegistryLock);
  const bool last = --mapped->handles == 0;
  if (last) {
    MappedMutex** link = &gRegistry;
    while (*link != mapped) link = &(*link)->next;
    *link = mapped->next;
  }
  pthread_mutex_unlock(&gRegistryLock);
  if (!last) return;
  if (!held) munmap(mapped->record, sizeof(SharedMutexRecord));
  delete mapped;
}
