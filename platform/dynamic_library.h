// Loading of shared libraries at run time.
#pragma once

// Opaque: one loaded library.
struct DynamicLibrary;

// A symbol as found; cast it to the function type it has.
typedef void (*DynamicSymbol)();

// Loads the library by file name (a path, or a name the system searches for).
// Answers nullptr when it cannot be loaded.
DynamicLibrary* LoadDynamicLibrary(const char* fileName);

// The exported symbol of that name, or nullptr when there is none.
DynamicSymbol FindDynamicSymbol(DynamicLibrary* library, const char* name);

// Unloads the library (one load, one unload). Accepts nullptr.
void UnloadDynamicLibrary(DynamicLibrary* library);
