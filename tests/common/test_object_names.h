// Shared objects and reader mutexes of one test's own: ctest runs each test
// case in a process of its own, several at once and from several build
// trees, and a token's session slot or reader mutex must not be another
// case's.
#pragma once

#include <cstdint>
#include <string>

// FNV-1a of the text's bytes.
uint32_t NameHash(const std::string& text);

// The running test's own name suffix (tag, then hashes of the test's name
// and of the build tree), put in place for every shared object and named
// mutex; a token reader named with it gets its own reader mutex too.
// Answers the suffix. The test puts "" back when it ends
// (SetSharedObjectNameSuffixForTesting).
std::string UseTestObjectNames(char tag, const char* buildTree);

// The openConnections count of the token's session slot: 0 without one,
// 0xFFFFFFFF when the shared blocks cannot be reached.
uint32_t SessionSlotOpenCount(uint32_t serial);
