// The list of retained objects: every object is destroyed exactly once,
// whether its owner deletes it before the unload or the unload frees it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugin/hardware/retained_object.h"

namespace {

std::atomic<int> gDestroyed{0};

class Counted final : public RetainedObject {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override {
    ++*destroyed_;
    ++gDestroyed;
  }

 private:
  int* destroyed_;
};

TEST(RetainedObjects, OnesDeletedEarlyAreNotFreedAgainAtUnload) {
  FreeRetainedObjects();
  gDestroyed = 0;
  int destroyed[5] = {};
  Counted* objects[5];
  for (int i = 0; i < 5; ++i) objects[i] = new Counted(&destroyed[i]);
  // The newest, one in the middle and the oldest: every place in the list.
  delete objects[4];
  delete objects[2];
  delete objects[0];
  EXPECT_EQ(gDestroyed, 3);
  FreeRetainedObjects();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(destroyed[i], 1) << i;
  // Nothing is left for a second unload.
  FreeRetainedObjects();
  EXPECT_EQ(gDestroyed, 5);
  // The list works on after an unload.
  int again = 0;
  new Counted(&again);
  FreeRetainedObjects();
  EXPECT_EQ(again, 1);
}

TEST(RetainedObjects, ThreadsMakingAndDeletingKeepTheListWhole) {
  FreeRetainedObjects();
  gDestroyed = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<int> kept(kThreads * kRounds, 0);
  std::vector<int> dropped(kThreads * kRounds, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        new Counted(&kept[t * kRounds + r]);
        delete new Counted(&dropped[t * kRounds + r]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gDestroyed, kThreads * kRounds);
  FreeRetainedObjects();
  EXPECT_EQ(gDestroyed, 2 * kThreads * kRounds);
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i], 1) << i;
    ASSERT_EQ(dropped[i], 1) << i;
  }
}

}  // namespace
