#include "platform/local_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Each thread enters twice (the inner enter must not block its owner) and
// makes a non-atomic update that a lapse of exclusion would lose.
TEST(LocalLock, RecursiveForItsOwnerAndExclusiveAcrossThreads) {
  LocalLock lock;
  ASSERT_TRUE(InitLocalLock(&lock));
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        LocalLockHolder outer(&lock);
        EnterLocalLock(&lock);
        const long seen = counter;
        counter = seen + 1;
        LeaveLocalLock(&lock);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
  DestroyLocalLock(&lock);
}

}  // namespace
