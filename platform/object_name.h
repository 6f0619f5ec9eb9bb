// How the names of named objects are kept where the system has no namespace
// of its own for them: one file name per object, scoped to the user.
#pragma once

#include <cstdint>
#include <string>

enum NamedObjectKind : char {
  kNamedMutexObject = 'm',
  kNamedSectionObject = 's',
};

// The longest file name that ObjectFileName answers.
constexpr size_t kMaxObjectFileName = 200;

// "vtn.<uid>.<kind>.<name>": bytes of name outside [A-Za-z0-9.-] become "_"
// and two upper-case hex digits, so distinct names stay distinct ("Global\X"
// and "Local\X" too). A name whose form would be too long keeps the first part
// of its form and ends in "~" and a 64-bit hash of the whole name.
std::string ObjectFileName(uint32_t uid, NamedObjectKind kind, const char* name);

// Whether name lies in the global namespace ("Global\...").
bool IsGlobalObjectName(const char* name);

// Whether an object of that name must fail to open (the test seam of
// shared_section.h is set and the name is a global one).
bool ObjectNameRefusedForTesting(const char* name);

// Whether a section of that name, once opened, must fail to map (the second
// test seam of shared_section.h is set and the name is a global one).
bool ObjectViewRefusedForTesting(const char* name);
