#include "containers/files/file_io.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/process_id.h"
#include "platform/thread_tag.h"

namespace {

// A write's temporary file is "<path>.<process id>.<thread tag>.<try>.vxtmp",
// in the target's own folder: a name no other writer of this machine uses
// while this one runs.
constexpr char kTemporaryForm[] = "%s.%" PRIu32 ".%" PRIu64 ".%" PRIu32 ".vxtmp";
// Room beyond the path: three dots, numbers of at most 10, 20 and 10 digits,
// the suffix and the terminator.
constexpr size_t kTemporaryRoom = 3 + 10 + 20 + 10 + sizeof(".vxtmp");
// Names tried in turn while the one before is taken (by a file a writer that
// died left behind, or by anything else put there).
constexpr uint32_t kTemporaryTries = 8;

bool ReadFully(PlatformFile* file, uint8_t* buffer, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t got = 0;
    if (!ReadPlatformFile(file, buffer + done, size - done, &got) || got == 0) return false;
    done += got;
  }
  return true;
}

// Creates a new file under the first of this writer's temporary names that
// nothing has taken; name receives that name. A name that is taken is left
// alone, whatever it is.
PlatformFile* CreateTemporary(const char* path, char* name, size_t capacity) {
  const uint32_t process = ThisProcessId();
  const uint64_t thread = ThisThreadTag();
  for (uint32_t attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::snprintf(name, capacity, kTemporaryForm, path, process, thread, attempt);
    PlatformFile* file = OpenPlatformFile(name, kFileCreateNew);
    if (file != nullptr) return file;
  }
  return nullptr;
}

bool WriteAndFlush(PlatformFile* file, const uint8_t* data, uint32_t size) {
  const bool written = WritePlatformFile(file, data, size) && FlushPlatformFile(file);
  ClosePlatformFile(file);
  return written;
}

}  // namespace

FileReadResult ReadWhole(const char* path, uint8_t* buffer, uint32_t capacity, uint32_t* size) {
  if (buffer == nullptr || size == nullptr) return kFileNotOpened;
  PlatformFile* file = OpenPlatformFile(path, kFileOpenForReading);
  if (file == nullptr) return kFileNotOpened;
  uint64_t length = 0;
  const bool ok = PlatformFileSize(file, &length) && length <= capacity &&
            ReadFully(file, buffer, static_cast<uint32_t>(length));
  ClosePlatformFile(file);
  if (!ok) return kFileRefused;
  *size = static_cast<uint32_t>(length);
  return kFileRead;
}

bool ReadExact(const char* path, uint8_t* buffer, uint32_t size) {
  if (buffer == nullptr) return false;
  PlatformFile* file = OpenPlatformFile(path, kFileOpenForReading);
  if (file == nullptr) return false;
  uint64_t length = 0;
  const bool ok = PlatformFileSize(file, &length) && length == size && ReadFully(file, buffer, size);
  ClosePlatformFile(file);
  return ok;
}

bool WriteAll(const char* path, const uint8_t* data, uint32_t size) {
  if (path == nullptr || *path == '\0' || (data == nullptr && size != 0)) return false;
  const size_t capacity = std::strlen(path) + kTemporaryRoom;
  char* temporary = new (std::nothrow) char[capacity];
  if (temporary == nullptr) return false;
  bool written = false;
  PlatformFile* file = CreateTemporary(path, temporary, capacity);
  if (file != nullptr) {
    written = WriteAndFlush(file, data, size) && ReplacePlatformFile(temporary, path);
    if (!written) DeletePlatformFile(temporary);  // this writer's own file only
  }
  delete[] temporary;
  return written;
}
