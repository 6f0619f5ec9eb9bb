// A write that cannot complete leaves the file that was there, and no
// temporary file beside it; writers at once leave one's content whole; a
// write leaves alone what others put at its temporary names.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "containers/files/file_io.h"
#include "platform/process_id.h"
#include "platform/thread_tag.h"
#include "tests/containers/files/files_fixture.h"
#include "tests/platform/child_process.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

TEST_F(ParameterFiles, AWriteReplacesTheFileWhole) {
  const std::string path = Path("value");
  const std::vector<uint8_t> first(300, 1), second(20, 2);
  ASSERT_TRUE(WriteAll(path.c_str(), first.data(), 300));
  ASSERT_TRUE(WriteAll(path.c_str(), second.data(), 20));
  EXPECT_EQ(FileBytes(path), second);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"value"});
  EXPECT_FALSE(WriteAll(Path("no such folder/value").c_str(), first.data(), 300));
  EXPECT_FALSE(WriteAll("", first.data(), 300));
}

// Two processes write their own content to one path, many times at once;
// after every round the file is one of the two contents, whole. Windows
// refuses a rename over a file that another rename is replacing at that
// moment, so there one of two writes at once may fail (leaving nothing
// behind); elsewhere every write succeeds.
#if defined(_WIN32)
constexpr bool kEveryWriteSucceeds = false;
#else
constexpr bool kEveryWriteSucceeds = true;
#endif

TEST_F(ParameterFiles, TwoProcessesWritingAtOnceLeaveOneWholeContent) {
  if (!ChildProcessesSupported()) GTEST_SKIP() << "no second process on this platform";
  const std::string path = Path("value");
  ChildProcess first, second;
  ASSERT_TRUE(first.Start(VX_FILE_WRITER));
  ASSERT_TRUE(second.Start(VX_FILE_WRITER));
  const std::vector<uint8_t> firsts(60000, 0xA1), seconds(40000, 0xB2);
  for (int round = 0; round < 300; ++round) {
    std::string secondAnswer;
    std::thread alongside([&] { secondAnswer = second.Ask("write 2 40000 178 " + path, 60000); });
    const std::string firstAnswer = first.Ask("write 2 60000 161 " + path, 60000);
    alongside.join();
    for (const std::string& answer : {firstAnswer, secondAnswer}) {
      if (kEveryWriteSucceeds || answer != "failed") {
        ASSERT_EQ(answer, "ok") << "round " << round;
      }
    }
    const std::vector<uint8_t> now = FileBytes(path);
    ASSERT_TRUE(now == firsts || now == seconds) << "round " << round << ": " << now.size() << " bytes";
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"value"});
}

#if !defined(_WIN32)
// What others put at the names a write may use for its temporary file (the
// old fixed name, and each name this thread tries in turn) is neither
// followed, written nor removed: links to a file outside, and another
// writer's files.
TEST_F(ParameterFiles, AWriteLeavesWhatIsAtItsTemporaryNamesAlone) {
  const std::string path = Path("value");
  const std::string victim = Path("victim");
  const std::vector<uint8_t> victims(5, 0x66), others(7, 0x77), before(3, 1), after(9, 2);
  PutFile(victim, victims);
  ASSERT_TRUE(WriteAll(path.c_str(), before.data(), 3));
  std::vector<std::string> taken = {path + ".vxtmp"};
  for (uint32_t attempt = 0; attempt < 8; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".%" PRIu32 ".%" PRIu64 ".%" PRIu32 ".vxtmp", ThisProcessId(),
                  ThisThreadTag(), attempt);
    taken.push_back(path + name);
  }
  const auto plant = [&](size_t i) {
    if (i % 2 == 0) {
      std::filesystem::create_symlink(victim, taken[i]);
    } else {
      PutFile(taken[i], others);
    }
  };
  const auto untouched = [&](size_t count) {
    EXPECT_EQ(FileBytes(victim), victims);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::filesystem::is_symlink(taken[i]), i % 2 == 0) << taken[i];
      EXPECT_EQ(FileBytes(taken[i]), i % 2 == 0 ? victims : others) << taken[i];
    }
  };
  // All but the last name taken: the write takes the last.
  for (size_t i = 0; i + 1 < taken.size(); ++i) plant(i);
  EXPECT_TRUE(WriteAll(path.c_str(), after.data(), 9));
  EXPECT_EQ(FileBytes(path), after);
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  untouched(taken.size() - 1);
  // Every name taken: the write fails and the file stays as it was.
  plant(taken.size() - 1);
  EXPECT_FALSE(WriteAll(path.c_str(), before.data(), 3));
  EXPECT_EQ(FileBytes(path), after);
  untouched(taken.size());
}

// Files may grow to only 100 bytes while it lives (a write past that fails
// with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_;
  void (*previous_)(int);
};

TEST_F(ParameterFiles, AShortWriteLeavesTheOldFileIntact) {
  const std::string path = Path("curve");
  ASSERT_EQ(parameters_.WriteCurveFile(path.c_str(), &curve_, &point_, &table_), 1);
  const std::vector<uint8_t> before = FileBytes(path);
  ASSERT_EQ(before.size(), 352u);
  CurveParameters other = curve_;
  other.a ^= 1;
  {
    FileSizeLimit limit;
    EXPECT_EQ(parameters_.WriteCurveFile(path.c_str(), &other, &point_, &table_), 0);
  }
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"curve"});
  CurveParameters back;
  CurveBasePoint point;
  EXPECT_EQ(parameters_.ReadCurveFile(path.c_str(), &back, &point, nullptr), 1);
  EXPECT_EQ(back.a, curve_.a);
}
#endif

}  // namespace
