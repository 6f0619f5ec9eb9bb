// Bounds of the loops that wait for a token or its reader.
#pragma once

#include <cstdint>

// Every loop that repeats an exchange while the token is busy (kStatusBusy, or
// the busy bit of its device information) or while its reader mutex stays
// taken pauses kBusyPauseMs between two tries and gives up after
// kBusyRepeatLimit repeats, answering the last status. 1,500 repeats of 10 ms
// is about as long as one mutex wait.
constexpr uint32_t kBusyRepeatLimit = 1500;
constexpr uint32_t kBusyPauseMs = 10;

// A try that found the reader mutex taken has already waited the whole
// mutex wait (15 s), so those repeats have a bound of their own: counted
// against kBusyRepeatLimit alone they could add up to hours.
constexpr uint32_t kMutexRepeatLimit = 3;

// Every loop that logs out and tries again while an exchange answers
// kStatusAlreadyAuthenticated gives up after this many repeats, answering it.
constexpr uint32_t kLogoutRepeatLimit = 5;
