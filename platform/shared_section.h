// Machine-wide named shared memory. A section lives while some process has it
// open; a process that finds no other holder starts from a zero-filled one.
#pragma once

#include <cstdint>

// Opaque: one open, mapped section.
struct SharedSection;

// Creates the section under its full name (Windows form: "Global\\..." or
// "Local\\...") or opens the existing one, and maps all size bytes for reading
// and writing. A new section is zero-filled; an existing one keeps its bytes.
// Only the user running this process may use the object; an existing object
// that someone else owns, that others may use, or that is smaller than size,
// is refused. Answers nullptr on failure.
SharedSection* OpenSharedSection(const char* name, uint32_t size);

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
