// Whole-file reads and writes through the platform's file layer. Paths are
// code page 1251 bytes.
#pragma once

#include <cstdint>

// Reads the file into buffer when its size is exactly size bytes.
bool ReadExact(const char* path, uint8_t* buffer, uint32_t size);

// What a whole-file read came to.
enum FileReadResult {
  kFileNotOpened,  // missing, or cannot be opened
  kFileRefused,    // opened, but too large or not read whole
  kFileRead,
};

// Reads the file into buffer when it holds at most capacity bytes; *size is
// then the file's size.
FileReadResult ReadWhole(const char* path, uint8_t* buffer, uint32_t capacity, uint32_t* size);

inline bool ReadUpTo(const char* path, uint8_t* buffer, uint32_t capacity, uint32_t* size) {
  return ReadWhole(path, buffer, capacity, size) == kFileRead;
}

// Makes data the file's whole content: creates a temporary file beside it,
// exclusively and under a name of this writer's own (a file or link already
// at that name is neither opened nor removed), writes and flushes it and
// renames it over path. Two writers at once leave one's content whole. On
// any failure the temporary file is deleted and a file that was at path
// before is left as it was.
bool WriteAll(const char* path, const uint8_t* data, uint32_t size);
