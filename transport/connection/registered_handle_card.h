// The card handle of a registered handle number, checked to sit in a token
// reader (transport/link/registered_handles.h keeps the table).
#pragma once

#include <cstdint>

// The reader's system name is read into a buffer of this many bytes with one
// less as the capacity given, so the value can always be terminated; it is
// compared only within the length returned.
constexpr uint32_t kReaderSystemNameBufferSize = 257;
constexpr uint32_t kReaderSystemNameCapacity = kReaderSystemNameBufferSize - 1;

// For a used entry of the registered-handle table whose card's reader is a
// token reader: the card, with the entry's context in *context and the
// reader mutex's name in mutexName (kReaderMutexNameSize bytes). Otherwise
// 0: not a handle number, index 128 or above, no table, a free entry (or
// one whose card is 0), a reader name that cannot be read, or another
// vendor's reader. The table lock is held only while the entry is read.
uint32_t ResolveRegisteredHandle(uint32_t number, char* mutexName, uint32_t* context);
