// KupynaFree hands the record back only after every byte of it is zero. The
// program's allocation functions are the test hook's, which copies the record
// as it is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "crypto/kupyna/kupyna_context.h"
#include "tests/common/allocation_hook.h"
#include "tests/kupyna/kupyna_fixture.h"

namespace {

TEST(KupynaFree, WipesTheWholeRecordBeforeRelease) {
  KupynaContext* context = KupynaNew();
  ASSERT_NE(context, nullptr);
  uint8_t sBoxes[1024];
  std::memset(sBoxes, 0x3C, sizeof sBoxes);
  ASSERT_EQ(KupynaSetParam(context, sBoxes, kKupynaParamSBoxes), 1);
  ASSERT_EQ(SetHashBits(context, 512), 1);
  ASSERT_EQ(UpdateBits(context, RandomBits(1500, 1)), 1);  // a block and bits buffered
  WatchRelease(context, sizeof(KupynaContext));
  KupynaFree(context);
  const std::vector<uint8_t> released = ReleasedBytes();
  ASSERT_EQ(released.size(), sizeof(KupynaContext)) << "the record was not released";
  EXPECT_EQ(std::count(released.begin(), released.end(), uint8_t{0}),
            static_cast<std::ptrdiff_t>(sizeof(KupynaContext)));
  KupynaFree(nullptr);
}

}  // namespace
