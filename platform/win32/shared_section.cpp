#include "platform/shared_section.h"

#include <windows.h>

#include <new>

#include "platform/object_name.h"
#include "platform/win32/object_security.h"

struct SharedSection {
  HANDLE mapping;
  void* view;
};

namespace {

constexpr DWORD kSectionRights = SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE | READ_CONTROL;

// Creating a section that exists asks for every right on it, which the access
// rules withhold; so an existing section is opened, and only a missing one made.
HANDLE OpenOrCreateMapping(const char* name, uint32_t size) {
  ObjectSecurity security;
  if (!InitObjectSecurity(&security, kSectionRights)) return nullptr;
  for (int attempt = 0; attempt < 3; ++attempt) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, TRUE, name);
    if (mapping != nullptr || GetLastError() != ERROR_FILE_NOT_FOUND) return mapping;
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &security.attributes, PAGE_READWRITE, 0, size, name);
    if (mapping != nullptr || GetLastError() != ERROR_ACCESS_DENIED) return mapping;
    // Another process made it in between: open that one.
  }
  return nullptr;
}

SharedSection* Answer(SharedSection* section, SharedSectionOpen how, SharedSectionOpen* result) {
  if (result != nullptr) *result = how;
  return section;
}

// A view larger than the section is refused as access denied: the section is
// short, for every process alike. Any other failure is this process's own
// (its address space has no room for the view).
SharedSectionOpen ViewFailure(DWORD error) {
  return error == ERROR_ACCESS_DENIED ? kSectionNotOpened : kSectionNotMapped;
}

}  // namespace

SharedSection* OpenSharedSection(const char* name, uint32_t size, SharedSectionOpen* result) {
  if (name == nullptr || *name == '\0' || size == 0 || ObjectNameRefusedForTesting(name)) {
    return Answer(nullptr, kSectionNotOpened, result);
  }
  HANDLE mapping = OpenOrCreateMapping(name, size);
  if (mapping == nullptr) return Answer(nullptr, kSectionNotOpened, result);
  void* view = nullptr;
  if (ObjectViewRefusedForTesting(name)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } else {
    view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  }
  const SharedSectionOpen failure = view == nullptr ? ViewFailure(GetLastError()) : kSectionNotMapped;
  SharedSection* section = view == nullptr ? nullptr : new (std::nothrow) SharedSection{mapping, view};
  if (section == nullptr) {
    if (view != nullptr) UnmapViewOfFile(view);
    CloseHandle(mapping);
    return Answer(nullptr, failure, result);
  }
  return Answer(section, kSectionOpened, result);
}

void* SharedSectionView(SharedSection* section) { return section == nullptr ? nullptr : section->view; }

bool SharedSectionWhole(SharedSection* section) { return section != nullptr; }

void CloseSharedSection(SharedSection* section) {
  if (section == nullptr) return;
  UnmapViewOfFile(section->view);
  CloseHandle(section->mapping);
  delete section;
}
