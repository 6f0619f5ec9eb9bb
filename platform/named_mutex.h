// Machine-wide named mutexes shared by every process that opens the same name.
#pragma once

#include <cstdint>

// Opaque: one open handle to a named mutex.
struct NamedMutex;

// Creates the mutex under name (Windows form: "Global\\..." or "Local\\...") or
// opens the existing one; the mutex is not owned by the caller afterwards.
// Only the user running this process may use the object; an existing object
// that someone else owns, or that others may use, is refused.
// Answers nullptr on failure.
NamedMutex* OpenNamedMutex(const char* name);

enum MutexWaitResult {
  kMutexAcquired,
  // Acquired, but its previous owner ended while holding it: the data it
  // guards is as that owner left it. Callers treat this as acquired.
  kMutexAbandoned,
  kMutexTimedOut,
  kMutexFailed,
};

// Waits at most timeoutMs for the mutex. Recursive for the owning thread:
// every take (acquired or abandoned) is matched by one ReleaseNamedMutex.
// A null mutex answers kMutexFailed.
MutexWaitResult WaitNamedMutex(NamedMutex* mutex, uint32_t timeoutMs);

// Releases one take by the calling thread. Does nothing for a null mutex.
void ReleaseNamedMutex(NamedMutex* mutex);

// True when both handles are open to the same object (false for nullptr).
bool SameNamedMutex(const NamedMutex* first, const NamedMutex* second);

// Closes this handle; the object lives on while other handles to it are open.
// Takes that the calling thread still holds through this handle are released
// first. Accepts nullptr.
void CloseNamedMutex(NamedMutex* mutex);
