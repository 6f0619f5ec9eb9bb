// Named objects shared with real second processes (the platform_helper program).
#include <gtest/gtest.h>

#include <string>

#include "platform/named_mutex.h"
#include "platform/shared_section.h"
#include "tests/platform/child_process.h"
#include "tests/platform/test_names.h"

namespace {

// Bounds waits that should succeed, so a broken mutex fails the test instead of hanging it.
constexpr uint32_t kLongWaitMs = 15000;

class MultiProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ChildProcessesSupported()) GTEST_SKIP() << "no second process on this platform";
  }

  // Starts a helper and opens the named object in it.
  static void StartWith(ChildProcess* child, const std::string& openCommand) {
    // A failed ASSERT leaves only this function, not the calling test. The test then goes on with
    // a child whose Ask answers "", so its own checks fail as well.
    ASSERT_TRUE(child->Start(VX_PLATFORM_HELPER));
    ASSERT_EQ(child->Ask(openCommand), "ok");
  }
};

TEST_F(MultiProcess, KilledHolderLeavesTheMutexAbandonedForTheNextWaiter) {
  TestObjectName name("Global", "VTNerit1CMutex");
  // Opened here before the holder starts, so the object outlives the killed process and can still
  // report that it was abandoned.
  NamedMutex* mutex = OpenNamedMutex(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ChildProcess holder;
  StartWith(&holder, "mutex-open " + name.str());
  ASSERT_EQ(holder.Ask("mutex-wait 15000"), "acquired");
  // A short wait that must fail proves that the other process really holds the mutex before it is
  // killed.
  EXPECT_EQ(WaitNamedMutex(mutex, 50), kMutexTimedOut);
  holder.Kill();
  EXPECT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAbandoned);
  // An abandoned result still hands over ownership, so it needs a release like any other. The next
  // helper must then see a plain "acquired".
  ReleaseNamedMutex(mutex);

  ChildProcess next;
  StartWith(&next, "mutex-open " + name.str());
  EXPECT_EQ(next.Ask("mutex-wait 15000"), "acquired");
  EXPECT_EQ(next.Ask("mutex-release"), "ok");
  CloseNamedMutex(mutex);
}

TEST_F(MultiProcess, MutexTakenTwiceIsFreeAfterTheSecondRelease) {
  TestObjectName name("Global", "VTNerit1COpenMutex ZVT V.Tok Nerit-1C 00 00");
  NamedMutex* mutex = OpenNamedMutex(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ChildProcess child;
  StartWith(&child, "mutex-open " + name.str());
  ASSERT_EQ(child.Ask("mutex-wait 15000"), "acquired");
  ASSERT_EQ(child.Ask("mutex-wait 15000"), "acquired");
  EXPECT_EQ(WaitNamedMutex(mutex, 50), kMutexTimedOut);
  ASSERT_EQ(child.Ask("mutex-release"), "ok");
  // Two takes and one release leave one take outstanding, so the mutex must still be closed to
  // this process.
  EXPECT_EQ(WaitNamedMutex(mutex, 50), kMutexTimedOut);
  ASSERT_EQ(child.Ask("mutex-release"), "ok");
  ASSERT_EQ(WaitNamedMutex(mutex, kLongWaitMs), kMutexAcquired);
  // The same exclusion in the other direction: now this process holds the mutex and the helper has
  // to time out.
  EXPECT_EQ(child.Ask("mutex-wait 50"), "timedout");
  ReleaseNamedMutex(mutex);
  EXPECT_EQ(child.Ask("mutex-wait 15000"), "acquired");
  CloseNamedMutex(mutex);
}

TEST_F(MultiProcess, TwoProcessesSeeEachOthersWrites) {
  TestObjectName name("Global", "VTNerit1CMemory");
  SharedSection* section = OpenSharedSection(name.c_str(), 928256);
  ASSERT_NE(section, nullptr);
  auto* bytes = static_cast<unsigned char*>(SharedSectionView(section));
  // Written before the helper opens the section, so the read below also shows that a second open
  // does not clear it. The offset is 921004, and the helper answers 0x5C in decimal as "92".
  bytes[7252 * 127] = 0x5C;
  ChildProcess child;
  StartWith(&child, "section-open 928256 " + name.str());
  EXPECT_EQ(child.Ask("section-read " + std::to_string(7252 * 127)), "92");
  // 928255 is the last byte of the section, so this checks that the full size is mapped in both
  // processes.
  ASSERT_EQ(child.Ask("section-write 928255 201"), "ok");
  EXPECT_EQ(bytes[928255], 201);
  CloseSharedSection(section);
}

TEST_F(MultiProcess, SectionWhoseLastHolderWasKilledStartsZeroed) {
  TestObjectName name("Local", "VTNerit1CKeysMemory");
  ChildProcess holder;
  StartWith(&holder, "section-open 83456 " + name.str());
  ASSERT_EQ(holder.Ask("section-write 652 7"), "ok");
  // Kill waits for the process to end, so its hold on the section is gone before the next open.
  // This process must not open the section any earlier, or its own handle would keep the 7 alive.
  holder.Kill();

  SharedSection* section = OpenSharedSection(name.c_str(), 83456);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(SharedSectionView(section))[652], 0);
  CloseSharedSection(section);
}

TEST_F(MultiProcess, SectionKeptByOneProcessKeepsItsBytesForNewcomers) {
  TestObjectName name("Local", "VTNerit1CMemory");
  ChildProcess writer;
  ChildProcess keeper;
  StartWith(&writer, "section-open 4096 " + name.str());
  ASSERT_EQ(writer.Ask("section-write 4095 9"), "ok");
  // The keeper has to open the section before the writer is killed; with no holder in between, the
  // bytes would be lost as in the test above. This process never opens the section itself, so the
  // keeper alone preserves it.
  StartWith(&keeper, "section-open 4096 " + name.str());
  writer.Kill();

  ChildProcess newcomer;
  StartWith(&newcomer, "section-open 4096 " + name.str());
  EXPECT_EQ(newcomer.Ask("section-read 4095"), "9");
}

}  // namespace
