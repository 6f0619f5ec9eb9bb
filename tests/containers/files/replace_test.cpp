// A write that cannot complete leaves the file that was there, and no
// temporary file beside it.
#include <cstring>

#include "containers/files/file_io.h"
#include "tests/containers/files/files_fixture.h"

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

#if !defined(_WIN32)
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
