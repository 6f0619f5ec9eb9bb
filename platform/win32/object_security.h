// Security attributes for named kernel objects: the user running this process
// and SYSTEM may use an object with the rights given; nobody, its owner
// included, may change the object's access rules.
#pragma once

#include <windows.h>

struct ObjectSecurity {
  SECURITY_ATTRIBUTES attributes;
  SECURITY_DESCRIPTOR descriptor;
  alignas(DWORD) BYTE acl[512];
};

// Fills security for objects used with rights. Answers false when the
// user's identity or the descriptor cannot be made.
bool InitObjectSecurity(ObjectSecurity* security, DWORD rights);
