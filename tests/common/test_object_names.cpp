/*
 * Derives a name suffix from the running test and its build tree, and reads a session slot's open
 * count under the lock of the shared blocks.
 */
#include "tests/common/test_object_names.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "transport/shared/shared_blocks.h"

uint32_t NameHash(const std::string& text) {
  uint32_t h = 0x811C9DC5u;
  for (char c : text) h = (h * 0x01000193u) ^ static_cast<uint8_t>(c);
  return h;
}

std::string UseTestObjectNames(char tag, const char* buildTree) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test =
      info != nullptr ? std::string(info->test_suite_name()) + info->name() : std::string();
  // The suffix takes 19 characters (".", tag, 8 digits, ".", 8 digits) and a terminator, which
  // fits in 24.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%c%08x.%08x", tag, NameHash(test), NameHash(buildTree));
  SetSharedObjectNameSuffixForTesting(suffix);
  return suffix;
}

uint32_t SessionSlotOpenCount(uint32_t serial) {
  if (!EnsureSharedMemory() || LockSharedBlocks() != kStatusSuccess) return 0xFFFFFFFF;
  const SessionSlot* slot = SessionSlotAt(FindSessionSlot(serial));
  // Copied out before unlocking, because the slot may change once the lock is gone.
  const uint32_t count = slot != nullptr ? slot->openConnections : 0;
  UnlockSharedBlocks();
  return count;
}
