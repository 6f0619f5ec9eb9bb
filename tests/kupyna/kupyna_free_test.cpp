// KupynaFree hands the record back only after every byte of it is zero. This
// program replaces the global allocation functions to look at the record as
// it is released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "crypto/kupyna/kupyna_context.h"
#include "tests/kupyna/kupyna_fixture.h"

namespace {

const void* watched = nullptr;
size_t watchedNonZero = 0;
int watchedReleases = 0;

void LookAtRelease(void* record) {
  if (record == nullptr || record != watched) return;
  const auto* bytes = static_cast<const uint8_t*>(record);
  watchedNonZero = 0;
  for (size_t i = 0; i < sizeof(KupynaContext); ++i) watchedNonZero += bytes[i] != 0;
  ++watchedReleases;
}

}  // namespace

void* operator new(size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }

void operator delete(void* block) noexcept {
  LookAtRelease(block);
  std::free(block);
}

void operator delete(void* block, size_t) noexcept {
  LookAtRelease(block);
  std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
  LookAtRelease(block);
  std::free(block);
}

namespace {

TEST(KupynaFree, WipesTheWholeRecordBeforeRelease) {
  KupynaContext* context = KupynaNew();
  ASSERT_NE(context, nullptr);
  uint8_t sBoxes[1024];
  std::memset(sBoxes, 0x3C, sizeof sBoxes);
  ASSERT_EQ(KupynaSetParam(context, sBoxes, kKupynaParamSBoxes), 1);
  ASSERT_EQ(SetHashBits(context, 512), 1);
  ASSERT_EQ(UpdateBits(context, RandomBits(1500, 1)), 1);  // a block and bits buffered
  watched = context;
  KupynaFree(context);
  watched = nullptr;
  EXPECT_EQ(watchedReleases, 1);
  EXPECT_EQ(watchedNonZero, 0u);
  KupynaFree(nullptr);
  EXPECT_EQ(watchedReleases, 1);
}

}  // namespace
