// KalynaNew zeroes what it does not copy, and KalynaFree hands the record
// back only after every byte of it is zero. This program supplies the
// library's allocation pair itself: records come filled with garbage and are
// looked at as they are released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/kalyna/gf_tables.h"
#include "crypto/kalyna/kalyna_context.h"
#include "crypto/kalyna/kalyna_memory.h"
#include "tests/kalyna/kalyna_fixture.h"

namespace {

size_t allocatedSize = 0;
size_t releasedNonZero = 0;
int releases = 0;

}  // namespace

void* KalynaAllocateRecord(size_t size) {
  allocatedSize = size;
  void* record = std::malloc(size);
  if (record) std::memset(record, 0xA5, size);
  return record;
}

void KalynaReleaseRecord(void* record) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  releasedNonZero = 0;
  for (size_t i = 0; i < allocatedSize; ++i) releasedNonZero += bytes[i] != 0;
  ++releases;
  std::free(record);
}

namespace {

TEST(KalynaNew, ZeroesEverythingButTheTables) {
  KalynaPtr context(KalynaNew());
  ASSERT_TRUE(context);
  std::vector<uint8_t> image(37696);
  ASSERT_EQ(1, KalynaGetParam(context.get(), image.data(), kKalynaParamImage));
  EXPECT_EQ(image[0], kKalynaTables);
  for (size_t i = 1; i < offsetof(KalynaContext, sBoxes); ++i) ASSERT_EQ(image[i], 0) << i;
  for (size_t i = offsetof(KalynaContext, reserved2); i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, decTables), StandardDecTables, 16384));
}

TEST(KalynaFree, WipesTheWholeRecordBeforeRelease) {
  std::vector<uint8_t> sBoxes(1024, 0x3C);
  KalynaContext* context = MakeKeyed({512, 512}, Counting(64), sBoxes.data()).release();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(allocatedSize, 37696u);
  ASSERT_EQ(1, SetU32(context, kKalynaParamMacBits, 512));
  ASSERT_EQ(1, KalynaMac(sBoxes.data(), 4096, context));
  releases = 0;
  KalynaFree(context);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(releasedNonZero, 0u);
  KalynaFree(nullptr);
  EXPECT_EQ(releases, 1);
}

}  // namespace
