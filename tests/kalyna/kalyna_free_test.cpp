// KalynaFree hands the record back only after every byte of it is zero. This
// program supplies the library's allocation pair itself to look at the record
// as it is released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "crypto/kalyna/kalyna_memory.h"
#include "tests/kalyna/kalyna_fixture.h"

namespace {

size_t allocatedSize = 0;
size_t releasedNonZero = 0;
int releases = 0;

}  // namespace

void* KalynaAllocateRecord(size_t size) {
  allocatedSize = size;
  return std::malloc(size);
}

void KalynaReleaseRecord(void* record) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  releasedNonZero = 0;
  for (size_t i = 0; i < allocatedSize; ++i) releasedNonZero += bytes[i] != 0;
  ++releases;
  std::free(record);
}

namespace {

TEST(KalynaFree, WipesTheWholeRecordBeforeRelease) {
  std::vector<uint8_t> sBoxes(1024, 0x3C);
  KalynaContext* context = MakeKeyed({512, 512}, Counting(64), sBoxes.data()).release();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(allocatedSize, 37696u);
  ASSERT_EQ(1, SetU32(context, 6, 512));
  ASSERT_EQ(1, KalynaMac(sBoxes.data(), 4096, context));
  releases = 0;
  KalynaFree(context);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releasedNonZero, 0u);
  KalynaFree(nullptr);
  EXPECT_EQ(releases, 1);
}

}  // namespace
