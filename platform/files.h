// Plain files named by code page 1251 paths.
#pragma once

#include <cstdint>

// Opaque: one open file.
struct PlatformFile;

enum PlatformFileMode {
  kFileOpenForReading,  // an existing file, read only
  kFileCreateForWriting,  // created, or truncated when it exists; write only
  kFileCreateNew,         // created only when nothing has the name yet (a link
                          // there is neither followed nor replaced); write only
};

// Opens path (code page 1251 bytes). Answers nullptr on failure.
PlatformFile* OpenPlatformFile(const char* path, PlatformFileMode mode);

// Reads up to size bytes; *bytesRead is how many came (0 at the end of the
// file). Answers false on a read failure.
bool ReadPlatformFile(PlatformFile* file, void* buffer, uint32_t size, uint32_t* bytesRead);

// Writes all size bytes. Answers false when not all of them were written.
bool WritePlatformFile(PlatformFile* file, const void* data, uint32_t size);

// The file's size in bytes. Answers false when it cannot be told.
bool PlatformFileSize(PlatformFile* file, uint64_t* size);

// Writes what was written to the file through to its storage. Answers false
// on failure.
bool FlushPlatformFile(PlatformFile* file);

// Closes the file. Accepts nullptr.
void ClosePlatformFile(PlatformFile* file);

// Deletes the file by name (code page 1251 bytes). Answers false on failure.
bool DeletePlatformFile(const char* path);

// Renames the file from to the name to (code page 1251 bytes; both in one
// folder), replacing a file of that name in one step: a reader sees either
// the old file or the new one. Answers false on failure, both files as they were.
bool ReplacePlatformFile(const char* from, const char* to);
