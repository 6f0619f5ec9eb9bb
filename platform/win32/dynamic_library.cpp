#include "platform/dynamic_library.h"

#include <windows.h>

DynamicLibrary* LoadDynamicLibrary(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return nullptr;
  return reinterpret_cast<DynamicLibrary*>(LoadLibraryA(fileName));
}

DynamicSymbol FindDynamicSymbol(DynamicLibrary* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<DynamicSymbol>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void UnloadDynamicLibrary(DynamicLibrary* library) {
  if (library != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(library));
}
