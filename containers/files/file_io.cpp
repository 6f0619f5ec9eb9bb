#include "containers/files/file_io.h"

#include <cstring>
#include <new>

#include "platform/files.h"

namespace {

// Appended to a path for the temporary file of a write.
constexpr char kTemporarySuffix[] = ".vxtmp";

bool ReadFully(PlatformFile* file, uint8_t* buffer, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t got = 0;
    if (!ReadPlatformFile(file, buffer + done, size - done, &got) || got == 0) return false;
    done += got;
  }
  return true;
}

bool WriteAndFlush(const char* path, const uint8_t* data, uint32_t size) {
  PlatformFile* file = OpenPlatformFile(path, kFileCreateForWriting);
  if (file == nullptr) return false;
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
  const size_t pathLength = std::strlen(path);
  char* temporary = new (std::nothrow) char[pathLength + sizeof(kTemporarySuffix)];
  if (temporary == nullptr) return false;
  std::memcpy(temporary, path, pathLength);
  std::memcpy(temporary + pathLength, kTemporarySuffix, sizeof(kTemporarySuffix));
  const bool written = WriteAndFlush(temporary, data, size) && ReplacePlatformFile(temporary, path);
  if (!written) DeletePlatformFile(temporary);
  delete[] temporary;
  return written;
}
