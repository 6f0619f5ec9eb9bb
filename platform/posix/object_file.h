// The files in /dev/shm that hold this system's named objects.
#pragma once

#include <string>

#include "platform/object_name.h"

// "/dev/shm/" and the object's file name for the user running this process.
std::string ObjectFilePath(NamedObjectKind kind, const char* name);

// A file for a temporary object, unique within this machine.
std::string TemporaryObjectFilePath();

// Whether the open file may hold one of our objects: a regular file owned by
// the user running this process that nobody else may use.
bool ObjectFileIsPrivate(int fd);
