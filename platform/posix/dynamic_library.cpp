#include "platform/dynamic_library.h"

#include <dlfcn.h>

DynamicLibrary* LoadDynamicLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return nullptr;
  return static_cast<DynamicLibrary*>(dlopen(fileName, RTLD_NOW | RTLD_LOCAL));
}

DynamicSymbol FindDynamicSymbol(DynamicLibrary* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<DynamicSymbol>(dlsym(library, name));
}

void UnloadDynamicLibrary(DynamicLibrary* library) {
  if (library != nullptr) dlclose(library);
}
