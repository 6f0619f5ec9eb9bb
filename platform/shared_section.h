// Machine-wide named shared memory. A section lives while some process has it
// open; a process that finds no other holder starts from a zero-filled one.
#pragma once

#include <cstdint>

// Opaque: one open, mapped section.
struct SharedSection;

// How an open ended.
enum SharedSectionOpen : uint8_t {
  kSectionOpened = 0,
  // No object under that name can be created or opened (also: no name or
  // size, or an existing object that is refused). Every process of the user
  // meets the same answer for the same name.
  kSectionNotOpened,
  // The object was there to use, but this process could not map it or keep
  // a handle to it: no room in its address space, or out of memory. Another
  // process may well have it mapped.
  kSectionNotMapped,
};

// Creates the section under its full name (Windows form: "Global\\..." or
// "Local\\...") or opens the existing one, and maps all size bytes for reading
// and writing. A new section is zero-filled; an existing one keeps its bytes.
// Only the user running this process may use the object; an existing object
// that someone else owns, that others may use, or that is smaller than size,
// is refused (kSectionNotOpened). Answers nullptr on failure; how the open
// ended goes to result unless it is nullptr.
SharedSection* OpenSharedSection(const char* name, uint32_t size, SharedSectionOpen* result = nullptr);

// The mapped bytes (size bytes as opened), or nullptr for a null section.
void* SharedSectionView(SharedSection* section);

// Whether the object still holds every byte of the view. A POSIX section is
// a file that another process of the user could cut short, and touching a
// page past its end would kill this process; a Windows section keeps its
// size for life. False for nullptr.
bool SharedSectionWhole(SharedSection* section);

// Unmaps and closes this handle. Accepts nullptr.
void CloseSharedSection(SharedSection* section);

// Test seam: while fail is true, every named object (section or mutex) whose
// name starts with "Global\\" fails to open, as it does for a process that may
// not create objects in the global namespace.
void SetGlobalNamesFailForTesting(bool fail);
// Test seam: while fail is true, every section whose name starts with
// "Global\\" opens but cannot be mapped (kSectionNotMapped), as in a process
// whose address space has no room left for the view.
void SetGlobalViewsFailForTesting(bool fail);
