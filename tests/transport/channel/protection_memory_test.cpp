// Each DSTU protection step takes a fresh cipher context, wipes it and hands
// it back; without memory for one it answers 4 and leaves the block alone.
// This program supplies the cipher library's allocation pair itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "crypto/kalyna/kalyna_memory.h"
#include "transport/channel/block_protection.h"
#include "transport/protocol/token_status.h"

namespace {

bool refuseMemory = false;
int allocations = 0;
int releases = 0;
size_t recordSize = 0;
size_t nonZeroOnRelease = 0;

}  // namespace

void* KalynaAllocateRecord(size_t size) {
  if (refuseMemory) return nullptr;
  ++allocations;
  recordSize = size;
  return std::malloc(size);
}

void KalynaReleaseRecord(void* record) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  for (size_t i = 0; i < recordSize; ++i) nonZeroOnRelease += bytes[i] != 0;
  ++releases;
  std::free(record);
}

namespace {

const uint8_t kKey[kProtectionKeySize] = {1, 2, 3, 4, 5, 6, 7, 8};

SecureBlock Block(uint8_t level) {
  SecureBlock block;
  std::memset(block.bytes, 0x3C, sizeof(block.bytes));
  block.bytes[2] = level;
  return block;
}

TEST(DstuProtectionMemory, EveryCallWipesAndReleasesItsOwnContext) {
  allocations = releases = 0;
  nonZeroOnRelease = 0;
  SecureBlock block = Block(0);
  ASSERT_EQ(ProtectBlockDstu(&block, kKey, kLevelMacAndEncryption), kStatusSuccess);
  block.bytes[0] = kDirectionReply;
  ASSERT_EQ(VerifyBlockDstu(kKey, &block), kStatusSuccess);
  block.bytes[70] ^= 1;
  ASSERT_EQ(VerifyBlockDstu(kKey, &block), kStatusCorruptedRequest);
  EXPECT_EQ(allocations, 3);
  EXPECT_EQ(releases, 3);
  EXPECT_EQ(nonZeroOnRelease, 0u);

  // Level 0 needs no context.
  block = Block(0);
  ASSERT_EQ(ProtectBlockDstu(&block, kKey, kLevelNone), kStatusSuccess);
  ASSERT_EQ(VerifyBlockDstu(kKey, &block), kStatusSuccess);
  EXPECT_EQ(allocations, 3);
}

TEST(DstuProtectionMemory, NoMemoryAnswersFourAndChangesOnlyTheLevel) {
  refuseMemory = true;
  SecureBlock block = Block(0);
  EXPECT_EQ(ProtectBlockDstu(&block, kKey, kLevelMacAndEncryption), kStatusOutOfMemory);
  SecureBlock expected = Block(kLevelMacAndEncryption);
  EXPECT_EQ(0, std::memcmp(block.bytes, expected.bytes, sizeof(block.bytes)));

  EXPECT_EQ(VerifyBlockDstu(kKey, &block), kStatusOutOfMemory);
  EXPECT_EQ(0, std::memcmp(block.bytes, expected.bytes, sizeof(block.bytes)));
  refuseMemory = false;
}

}  // namespace
