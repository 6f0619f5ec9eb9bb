#include "platform/files.h"

#include <windows.h>

#include <string>

namespace {

constexpr UINT kCodePage = 1251;

// An empty string when the path cannot be converted or memory is short.
std::wstring WidePath(const char* path) try {
  const int length = MultiByteToWideChar(kCodePage, 0, path, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(kCodePage, 0, path, -1, wide.data(), length) != length) return std::wstring();
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
} catch (...) {  // out of memory
  return std::wstring();
}

HANDLE Native(PlatformFile* file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

PlatformFile* OpenPlatformFile(const char* path, PlatformFileMode mode) {
  if (path == nullptr || *path == '\0') return nullptr;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return nullptr;
  const bool reading = mode == kFileOpenForReading;
  // A read shares the file with other readers, not with writers: two
  // processes may read one parameter file at once, and a write over a file
  // that is being read fails.
  const DWORD share = reading ? FILE_SHARE_READ : 0;
  // CREATE_NEW fails on any name that is taken, a link's included.
  const DWORD disposition = reading ? OPEN_EXISTING : mode == kFileCreateNew ? CREATE_NEW : CREATE_ALWAYS;
  HANDLE file = CreateFileW(wide.c_str(), reading ? GENERIC_READ : GENERIC_WRITE, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<PlatformFile*>(file);
}

bool ReadPlatformFile(PlatformFile* file, void* buffer, uint32_t size, uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (file == nullptr || bytesRead == nullptr || (buffer == nullptr && size != 0)) return false;
  DWORD got = 0;
  if (!ReadFile(Native(file), buffer, size, &got, nullptr)) return false;
  *bytesRead = got;
  return true;
}

bool WritePlatformFile(PlatformFile* file, const void* data, uint32_t size) {
  if (file == nullptr || (data == nullptr && size != 0)) return false;
  const BYTE* next = static_cast<const BYTE*>(data);
  uint32_t left = size;
  while (left > 0) {
    DWORD put = 0;
    if (!WriteFile(Native(file), next, left, &put, nullptr) || put == 0) return false;
    next += put;
    left -= put;
  }
  return true;
}

bool PlatformFileSize(PlatformFile* file, uint64_t* size) {
  LARGE_INTEGER length;
  if (file == nullptr || size == nullptr || !GetFileSizeEx(Native(file), &length)) return false;
  *size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

bool FlushPlatformFile(PlatformFile* file) {
  return file != nullptr && FlushFileBuffers(Native(file)) != FALSE;
}

void ClosePlatformFile(PlatformFile* file) {
  if (file != nullptr) CloseHandle(Native(file));
}

bool DeletePlatformFile(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const std::wstring wide = WidePath(path);
  return !wide.empty() && DeleteFileW(wide.c_str()) != FALSE;
}

bool ReplacePlatformFile(const char* from, const char* to) {
  if (from == nullptr || *from == '\0' || to == nullptr || *to == '\0') return false;
  const std::wstring wideFrom = WidePath(from);
  const std::wstring wideTo = WidePath(to);
  return !wideFrom.empty() && !wideTo.empty() &&
         MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}
