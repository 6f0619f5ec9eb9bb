// The files that need no host: DKE text, curve text and DKE binary. Each
// reader zeroes its outputs once the file is open, whatever follows.
#include <cstring>

#include "containers/files/dke_binary.h"
#include "containers/files/file_io.h"
#include "containers/files/parameter_files.h"
#include "containers/files/text_forms.h"
#include "containers/files/wiped_buffer.h"

namespace parameter_files {

namespace {

// Reads a text form; false when the file did not open. *read tells whether
// its text is in the buffer.
bool OpenText(const char* path, WipedBuffer* text, uint32_t* size, bool* read) {
  if (text->data() == nullptr) return false;
  const FileReadResult result = ReadWhole(path, text->data(), kTextFileCapacity, size);
  *read = result == kFileRead;
  return result != kFileNotOpened;
}

}  // namespace

int ReadDKEText(const char* path, DKE* table) {
  if (table == nullptr) return 0;
  WipedBuffer text(kTextFileCapacity);
  uint32_t size = 0;
  bool read = false;
  if (!OpenText(path, &text, &size, &read)) return 0;
  std::memset(table, 0, sizeof(*table));
  if (!read) return 0;
  ParseDKEText(text.data(), size, table);
  return 1;
}

int ReadCurveText(const char* path, CurveParameters* curve, CurveBasePoint* point, DKE* table) {
  if (curve == nullptr || point == nullptr || table == nullptr) return 0;
  WipedBuffer text(kTextFileCapacity);
  uint32_t size = 0;
  bool read = false;
  if (!OpenText(path, &text, &size, &read)) return 0;
  std::memset(curve, 0, sizeof(*curve));
  std::memset(point, 0, sizeof(*point));
  std::memset(table, 0, sizeof(*table));
  if (!read) return 0;
  return ParseCurveText(text.data(), size, curve, point, table) ? 1 : 0;
}

int ReadDKEBinary(const char* path, DKE* table) {
  if (table == nullptr) return 0;
  uint8_t binary[kDKEBinarySize + 1];
  uint32_t size = 0;
  const FileReadResult result = ReadWhole(path, binary, sizeof(binary), &size);
  if (result == kFileNotOpened) return 0;
  std::memset(table, 0, sizeof(*table));
  return result == kFileRead && DKEFromBinary(binary, size, table) ? 1 : 0;
}

int WriteDKEBinary(const char* path, const DKE* table) {
  if (table == nullptr) return 0;
  uint8_t binary[kDKEBinarySize];
  DKEToBinary(*table, binary);
  return WriteAll(path, binary, sizeof(binary)) ? 1 : 0;
}

}  // namespace parameter_files
