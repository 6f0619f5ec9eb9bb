#include "platform/files.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "platform/cp1251.h"

struct PlatformFile {
  int fd;
};

namespace {

int OpenFlags(PlatformFileMode mode) {
  switch (mode) {
    case kFileOpenForReading: return O_RDONLY;
    case kFileCreateForWriting: return O_WRONLY | O_CREAT | O_TRUNC;
    case kFileCreateNew: return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

}  // namespace

PlatformFile* OpenPlatformFile(const char* path, PlatformFileMode mode) {
  if (path == nullptr || *path == '\0') return nullptr;
  std::string utf8;
  try {
    utf8 = Cp1251ToUtf8(path);
  } catch (...) {  // out of memory
    return nullptr;
  }
  const int fd = open(utf8.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  PlatformFile* file = new (std::nothrow) PlatformFile{fd};
  if (file == nullptr) close(fd);
  return file;
}

bool ReadPlatformFile(PlatformFile* file, void* buffer, uint32_t size, uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (file == nullptr || bytesRead == nullptr || (buffer == nullptr && size != 0)) return false;
  ssize_t got;
  do {
    got = read(file->fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  *bytesRead = static_cast<uint32_t>(got);
  return true;
}

bool WritePlatformFile(PlatformFile* file, const void* data, uint32_t size) {
  if (file == nullptr || (data == nullptr && size != 0)) return false;
  const char* next = static_cast<const char*>(data);
  uint32_t left = size;
  while (left > 0) {
    const ssize_t put = write(file->fd, next, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    next += put;
    left -= static_cast<uint32_t>(put);
  }
  return true;
}

bool PlatformFileSize(PlatformFile* file, uint64_t* size) {
  struct stat st;
  if (file == nullptr || size == nullptr || fstat(file->fd, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FlushPlatformFile(PlatformFile* file) {
  return file != nullptr && fsync(file->fd) == 0;
}

void ClosePlatformFile(PlatformFile* file) {
  if (file == nullptr) return;
  close(file->fd);
  delete file;
}

bool DeletePlatformFile(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  try {
    return unlink(Cp1251ToUtf8(path).c_str()) == 0;
  } catch (...) {  // out of memory
    return false;
  }
}

bool ReplacePlatformFile(const char* from, const char* to) {
  if (from == nullptr || *from == '\0' || to == nullptr || *to == '\0') return false;
  try {
    return rename(Cp1251ToUtf8(from).c_str(), Cp1251ToUtf8(to).c_str()) == 0;
  } catch (...) {  // out of memory
    return false;
  }
}
