#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/test_names.h"

namespace {

constexpr uint32_t kLongWaitMs = 15000;
constexpr uint32_t kShortWaitMs = 50;

// The result of one wait by a new thread with a handle of its own.
MutexWaitResult WaitOnOtherThread(const char* name, uint32_t timeoutMs) {
  MutexWaitResult result = kMutexFailed;
  std::thread([&] {
    NamedMutex* mutex = OpenNamedMutex(name);
    result = WaitNamedMutex(mutex, timeoutMs);
    if (result == kMutexAcquired || result == kMutexAbandoned) ReleaseNamedMutex(mutex);
    CloseNamedMutex(mutex);
  }).join();
  return result;
}

TEST(NamedMutex, RefusesMissingNamesAndNullHandles) {
  EXPECT_EQ(OpenNamedMutex(nullptr), nullptr);
  EXPECT_EQ(OpenNamedMutex(""), nullptr);
  EXPECT_EQ(WaitNamedMutex(nullptr, 0), kMutexFailed);
  ReleaseNamedMutex(nullptr);
  CloseNamedMutex(nullptr);
}

TEST(NamedMutex, IsRecursiveForItsOwnerAndExcludesOthers) {
  TestObjectName name("Local", "recursion");
  NamedMutex* mutex = OpenNamedMutex(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kShortWaitMs), kMutexTimedOut);
  ReleaseNamedMutex(mutex);
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kShortWaitMs), kMutexTimedOut);
  ReleaseNamedMutex(mutex);
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kLongWaitMs), kMutexAcquired);
  // A release by a thread that does not hold it changes nothing.
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  std::thread([&] { ReleaseNamedMutex(mutex); }).join();
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kShortWaitMs), kMutexTimedOut);
  ReleaseNamedMutex(mutex);
  CloseNamedMutex(mutex);
}

TEST(NamedMutex, ThreadEndingWhileHoldingItLeavesItAbandoned) {
  TestObjectName name("Local", "abandoned");
  NamedMutex* mutex = OpenNamedMutex(name.c_str());
  ASSERT_NE(mutex, nullptr);
  MutexWaitResult ended = kMutexFailed;
  std::thread([&] { ended = WaitNamedMutex(mutex, kLongWaitMs); }).join();
  ASSERT_EQ(ended, kMutexAcquired);
  EXPECT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAbandoned);
  ReleaseNamedMutex(mutex);
  // Taken over once, the mutex is an ordinary one again.
  EXPECT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  ReleaseNamedMutex(mutex);
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kLongWaitMs), kMutexAcquired);
  CloseNamedMutex(mutex);
}

TEST(NamedMutex, ClosingGivesUpTheClosersTakes) {
  TestObjectName name("Local", "close while held");
  NamedMutex* mutex = OpenNamedMutex(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  CloseNamedMutex(mutex);
  EXPECT_EQ(WaitOnOtherThread(name.c_str(), kShortWaitMs), kMutexAcquired);
}

// Threads take a per-reader mutex and then the global one, and re-take the
// reader mutex under the global one, as the transport does; others take the
// global one alone. Every wait is bounded, and the counter shows that each
// mutex excluded the others.
TEST(NamedMutex, NestedTakesInLockOrderUnderContention) {
  TestObjectName readerName("Local", "reader ZVT V.Tok Nerit-1C 0");
  TestObjectName globalName("Local", "global");
  constexpr int kThreads = 6;
  constexpr int kRounds = 200;
  std::atomic<int> failedWaits{0};
  int readerCount = 0;  // guarded by the reader mutex
  int globalCount = 0;  // guarded by the global mutex
  auto take = [&](NamedMutex* mutex) {
    const MutexWaitResult result = WaitNamedMutex(mutex, kLongWaitMs);
    if (result != kMutexAcquired) ++failedWaits;
    return result == kMutexAcquired;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      NamedMutex* reader = OpenNamedMutex(readerName.c_str());
      NamedMutex* global = OpenNamedMutex(globalName.c_str());
      for (int round = 0; round < kRounds; ++round) {
        const bool useReader = t % 3 != 0;
        if (useReader && !take(reader)) continue;
        if (take(global)) {
          if (useReader && take(reader)) {
            ++readerCount;
            ReleaseNamedMutex(reader);
          }
          ++globalCount;
          ReleaseNamedMutex(global);
        }
        if (useReader) ReleaseNamedMutex(reader);
      }
      CloseNamedMutex(global);
      CloseNamedMutex(reader);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failedWaits.load(), 0);
  EXPECT_EQ(globalCount, kThreads * kRounds);
  EXPECT_EQ(readerCount, (kThreads - kThreads / 3) * kRounds);
}

}  // namespace
