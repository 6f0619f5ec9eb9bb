#include "plugin/entry/rejected_password_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include "tests/common/allocation_hook.h"

namespace {

// Values are small integers cast to pointers; the callback counts releases.
std::map<uintptr_t, int>* g_released = nullptr;

void CountRelease(void* value) { ++(*g_released)[reinterpret_cast<uintptr_t>(value)]; }

void* AsValue(uintptr_t n) { return reinterpret_cast<void*>(n); }

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_released = &released_;
    cache_.SetDeletionCallback(CountRelease);
  }
  void TearDown() override {
    StopFailingAllocations();
    cache_.Destroy();
    g_released = nullptr;
  }

  // Keys spread over every bucket, inserted in a scrambled order.
  static uint32_t KeyNumber(uint32_t i) { return i * 2654435761u; }

  std::map<uintptr_t, int> released_;
  RejectedPasswordCache cache_;
};

// A wait that cannot hang the test program.
template <typename T>
T WaitOrAbort(std::future<T>& future) {
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "a cache operation did not finish: deadlock\n");
    std::_Exit(3);
  }
  return future.get();
}

TEST(HashName, MatchesFnv1WithSignExtendedBytes) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0x811C9DC5u},
      {"abc", 0x439C2F4Bu},
      {"1234", 0x81EE2B55u},
      {"001234", 0x9DFC473Du},                 // another form of the same number
      {"\xE9", 0xFAF3A2F6u},                   // XORed as 0xFFFFFFE9
      {"\xC2\xD2\xE8\xF0\xEA", 0x55E9D8C5u},  // code page 1251 letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RejectedPasswordCache::HashName(c.name), c.hash) << '"' << c.name << '"';
  }
}

TEST(BucketOfKey, EqualsTheMultiplicativeStepInWideArithmetic) {
  const uint32_t edges[] = {0u,          0xDEADBEEFu, 0x5EADBEEFu, 0xA1524110u,
                            0x21524110u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
  std::vector<uint32_t> keys(std::begin(edges), std::end(edges));
  for (uint32_t i = 0; i < 5000; ++i) keys.push_back(i * 0x9E3779B9u + 17);
  for (uint32_t count : {8u, 64u, 512u, 4096u}) {
    for (uint32_t key : keys) {
      const uint64_t v = (key ^ 0xDEADBEEFu) & 0x7FFFFFFFu;
      const uint32_t expected = static_cast<uint32_t>((16807u * v) % 2147483647u) & (count - 1);
      ASSERT_EQ(RejectedPasswordCache::BucketOfKey(key, count), expected)
          << "key " << key << " count " << count;
    }
  }
}

TEST_F(CacheTest, GrowsEightfoldAbove32PerBucketAndShrinksBackBelowOneHalf) {
  EXPECT_EQ(cache_.bucket_count(), 8u);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_TRUE(cache_.InsertByKey(KeyNumber(i), AsValue(i + 1)));
  EXPECT_EQ(cache_.bucket_count(), 8u);  // 256 / 8 = 32 is not above the limit
  ASSERT_TRUE(cache_.InsertByKey(KeyNumber(256), AsValue(257)));
  EXPECT_EQ(cache_.bucket_count(), 64u);
  EXPECT_EQ(cache_.entry_count(), 257u);
  for (uint32_t i = 0; i <= 256; ++i) {
    void* value = nullptr;
    ASSERT_TRUE(cache_.FindByKey(KeyNumber(i), &value)) << i;
    EXPECT_EQ(value, AsValue(i + 1));
  }

  for (uint32_t i = 256; i >= 32; --i) ASSERT_TRUE(cache_.EraseByKey(KeyNumber(i)));
  EXPECT_EQ(cache_.bucket_count(), 64u);  // 32 / 64 is not below one half
  ASSERT_TRUE(cache_.EraseByKey(KeyNumber(31)));
  EXPECT_EQ(cache_.bucket_count(), 8u);
  EXPECT_EQ(cache_.entry_count(), 31u);
  for (uint32_t i = 0; i < 31; ++i) EXPECT_TRUE(cache_.FindByKey(KeyNumber(i))) << i;
  for (uint32_t i = 31; i <= 256; ++i) EXPECT_FALSE(cache_.FindByKey(KeyNumber(i))) << i;
  EXPECT_EQ(released_.size(), 226u);
}

// With 32 entries per bucket, a bucket whose entries were not kept in order
// would hide some of them from the backward walk.
TEST_F(CacheTest, FindsEveryKeyOfCrowdedBucketsWhateverTheInsertionOrder) {
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 256; ++i) keys.push_back(i % 2 ? 0xFFFFFFFFu - i : i);
  for (uint32_t key : keys) ASSERT_TRUE(cache_.InsertByKey(key, AsValue(key)));
  ASSERT_EQ(cache_.bucket_count(), 8u);
  for (uint32_t key : keys) {
    void* value = nullptr;
    ASSERT_TRUE(cache_.FindByKey(key, &value)) << key;
    EXPECT_EQ(value, AsValue(key));
  }
  EXPECT_FALSE(cache_.FindByKey(1000));
  // Removing from the middle, the front and the back of buckets.
  for (size_t i = 0; i < keys.size(); i += 3) ASSERT_TRUE(cache_.EraseByKey(keys[i]));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(cache_.FindByKey(keys[i]), i % 3 != 0) << i;
}

TEST_F(CacheTest, NamesWithEqualHashesShareOneEntry) {
  ASSERT_EQ(RejectedPasswordCache::HashName("creamwove"), RejectedPasswordCache::HashName("quists"));
  ASSERT_TRUE(cache_.Insert("creamwove", AsValue(1)));
  void* value = nullptr;
  ASSERT_TRUE(cache_.Find("quists", &value));
  EXPECT_EQ(value, AsValue(1));
  EXPECT_TRUE(cache_.Erase("quists"));
  EXPECT_FALSE(cache_.Find("creamwove", nullptr));
}

TEST_F(CacheTest, InsertOfAPresentKeyLeavesTheValueWithTheCaller) {
  bool existed = true;
  ASSERT_TRUE(cache_.Insert("1234", AsValue(1), &existed));
  EXPECT_FALSE(existed);
  EXPECT_FALSE(cache_.Insert("1234", AsValue(2), &existed));
  EXPECT_TRUE(existed);
  EXPECT_FALSE(cache_.InsertByKey(RejectedPasswordCache::HashName("1234"), AsValue(3)));
  void* value = nullptr;
  ASSERT_TRUE(cache_.Find("1234", &value));
  EXPECT_EQ(value, AsValue(1));
  EXPECT_EQ(cache_.entry_count(), 1u);
  EXPECT_TRUE(released_.empty());
}

TEST_F(CacheTest, EraseReleasesOnlyWhatWasThere) {
  EXPECT_FALSE(cache_.Erase("1234"));
  ASSERT_TRUE(cache_.Insert("1234", AsValue(7)));
  EXPECT_FALSE(cache_.Erase("001234"));
  EXPECT_TRUE(released_.empty());
  EXPECT_TRUE(cache_.Erase("1234"));
  EXPECT_EQ(released_, (std::map<uintptr_t, int>{{7, 1}}));
  EXPECT_FALSE(cache_.Erase("1234"));
}

TEST_F(CacheTest, DestroyReleasesEveryValueExactlyOnce) {
  for (uint32_t i = 1; i <= 300; ++i) ASSERT_TRUE(cache_.InsertByKey(KeyNumber(i), AsValue(i)));
  for (uint32_t i = 1; i <= 300; i += 2) ASSERT_TRUE(cache_.EraseByKey(KeyNumber(i)));
  released_.clear();
  cache_.Destroy();
  ASSERT_EQ(released_.size(), 150u);
  for (uint32_t i = 2; i <= 300; i += 2) EXPECT_EQ(released_[i], 1) << i;
}

TEST_F(CacheTest, FailedEntryAllocationLeavesTheCacheAndItsLockFree) {
  ASSERT_TRUE(cache_.InsertByKey(1, AsValue(1)));
  bool existed = true;
  FailAllocationAfter(0);
  EXPECT_THROW(cache_.InsertIfAbsent(2, AsValue(2), &existed), std::bad_alloc);
  StopFailingAllocations();
  EXPECT_FALSE(existed);
  EXPECT_EQ(cache_.entry_count(), 1u);
  EXPECT_FALSE(cache_.FindByKey(2));

  // Another thread can take the lock: neither hold was kept.
  std::future<bool> other = std::async(std::launch::async, [this] { return cache_.InsertByKey(2, AsValue(2)); });
  EXPECT_TRUE(WaitOrAbort(other));
  EXPECT_TRUE(cache_.FindByKey(2));
}

TEST_F(CacheTest, FailedBucketAllocationKeepsTheOldBuckets) {
  for (uint32_t i = 0; i < 256; ++i) ASSERT_TRUE(cache_.InsertByKey(KeyNumber(i), AsValue(i)));
  FailAllocationAfter(1);  // the entry succeeds, the larger bucket array fails
  ASSERT_TRUE(cache_.InsertByKey(KeyNumber(256), AsValue(256)));
  StopFailingAllocations();
  EXPECT_EQ(cache_.bucket_count(), 8u);
  EXPECT_EQ(cache_.entry_count(), 257u);
  for (uint32_t i = 0; i <= 256; ++i) ASSERT_TRUE(cache_.FindByKey(KeyNumber(i))) << i;

  ASSERT_TRUE(cache_.InsertByKey(KeyNumber(257), AsValue(257)));
  EXPECT_EQ(cache_.bucket_count(), 64u);
  for (uint32_t i = 0; i <= 257; ++i) ASSERT_TRUE(cache_.FindByKey(KeyNumber(i))) << i;
}

TEST_F(CacheTest, ThreadsWorkingOnTheirOwnKeysLeaveAConsistentTable) {
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kPerThread = 400;
  std::vector<std::future<bool>> workers;
  for (uint32_t t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [this, t] {
      bool ok = true;
      for (uint32_t i = 0; i < kPerThread; ++i) ok &= cache_.InsertByKey(KeyNumber(t * kPerThread + i), AsValue(1));
      for (uint32_t i = 0; i < kPerThread; i += 2) ok &= cache_.EraseByKey(KeyNumber(t * kPerThread + i));
      return ok;
    }));
  }
  for (auto& worker : workers) EXPECT_TRUE(WaitOrAbort(worker));
  EXPECT_EQ(cache_.entry_count(), kThreads * kPerThread / 2);
  EXPECT_EQ(cache_.bucket_count(), 64u);
  for (uint32_t n = 0; n < kThreads * kPerThread; ++n) EXPECT_EQ(cache_.FindByKey(KeyNumber(n)), n % 2 == 1) << n;
}

// The lookup, the comparison of the found password and the removal can be made
// one step: no other thread releases the value while it is being read.
TEST_F(CacheTest, HoldKeepsOtherThreadsFromReleasingAFoundValue) {
  ASSERT_TRUE(cache_.Insert("1234", AsValue(5)));
  std::future<bool> eraser;
  {
    RejectedPasswordCache::Hold hold(cache_);
    void* value = nullptr;
    ASSERT_TRUE(cache_.Find("1234", &value));
    eraser = std::async(std::launch::async, [this] { return cache_.Erase("1234"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(released_.empty());
    EXPECT_EQ(value, AsValue(5));
  }
  EXPECT_TRUE(WaitOrAbort(eraser));
  EXPECT_EQ(released_[5], 1);
}

TEST(CachedPassword, IsWipedBeforeItsMemoryIsReleased) {
  char* copy = CopyRejectedPassword("s3cret-\xCF\xE0\xF0\xEE\xEB\xFC");
  ASSERT_STREQ(copy, "s3cret-\xCF\xE0\xF0\xEE\xEB\xFC");
  const size_t length = std::strlen(copy) + 1;

  RejectedPasswordCache cache;
  cache.SetDeletionCallback(FreeCachedPassword);
  ASSERT_TRUE(cache.Insert("001234", copy));
  WatchRelease(copy, length);
  cache.Destroy();
  EXPECT_EQ(ReleasedBytes(), std::vector<uint8_t>(length, 0));
}

}  // namespace
