// The S-box check and the two S-box set files.
#include <cstring>
#include <utility>

#include "common/byte_order.h"
#include "containers/files/sbox_check.h"
#include "tests/containers/files/files_fixture.h"

namespace {

// The standard S0 with entries swapped: the first pair sequences of a
// search seeded with 16 (random transpositions of S0, any that took the
// nonlinearity below 98 undone) whose nonlinearity is exactly 100 and 98.
const std::pair<int, int> kSwapsTo100[] = {{185, 240}, {246, 145}};
// The first two pairs are those of kSwapsTo100; the four that follow take the same table from 100
// down to 98.
const std::pair<int, int> kSwapsTo98[] = {{185, 240}, {246, 145}, {213, 116}, {228, 2}, {209, 132}, {121, 113}};

bool Passes(const SBoxSet& set) { return CheckSBoxSet(&set.sBoxes[0][0]); }

// The standard set with table `table` replaced by S0 swapped so.
template <size_t kCount>
SBoxSet WithTableSwapped(const std::pair<int, int> (&swaps)[kCount], int table) {
  SBoxSet set = StandardSet();
  std::memcpy(set.sBoxes[table], set.sBoxes[0], 256);
  // The swaps run in list order, since later pairs may touch entries moved earlier. A swap keeps
  // the table a permutation, so only its nonlinearity can make the check refuse the set.
  for (const auto& [a, b] : swaps) std::swap(set.sBoxes[table][a], set.sBoxes[table][b]);
  return set;
}

TEST(SBoxCheck, NonlinearityOfKnownTables) {
  const SBoxSet standard = StandardSet();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SBoxNonlinearity(standard.sBoxes[i]), 104u) << i;
  // The identity is a permutation but wholly linear, so it scores 0: being a permutation says
  // nothing about nonlinearity, and the check needs both.
  uint8_t identity[256];
  for (int x = 0; x < 256; ++x) identity[x] = static_cast<uint8_t>(x);
  EXPECT_EQ(SBoxNonlinearity(identity), 0u);
  EXPECT_TRUE(IsPermutation(identity));
  EXPECT_EQ(SBoxNonlinearity(WithTableSwapped(kSwapsTo100, 0).sBoxes[0]), 100u);
  EXPECT_EQ(SBoxNonlinearity(WithTableSwapped(kSwapsTo98, 0).sBoxes[0]), 98u);
}

// The bound is inclusive: 100 passes and 98 fails. Changing one table at a time shows that a
// single bad table, at whichever index, is enough to refuse the set.
TEST(SBoxCheck, EveryTableMustBeAPermutationOfNonlinearityAtLeast100) {
  EXPECT_TRUE(Passes(StandardSet()));
  for (int table = 0; table < 4; ++table) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(Passes(WithTableSwapped(kSwapsTo100, table)));
    EXPECT_FALSE(Passes(WithTableSwapped(kSwapsTo98, table)));
    SBoxSet repeated = StandardSet();
    // Entry 255 now repeats entry 0, so one value occurs twice and another is missing.
    repeated.sBoxes[table][255] = repeated.sBoxes[table][0];
    EXPECT_FALSE(IsPermutation(repeated.sBoxes[table]));
    EXPECT_FALSE(Passes(repeated));
  }
}

TEST_F(ParameterFiles, OnlyCheckedSetsAreWrittenOrRead) {
  const std::string path = Path("set");
  SBoxSet identity = StandardSet();
  for (int x = 0; x < 256; ++x) identity.sBoxes[0][x] = static_cast<uint8_t>(x);
  EXPECT_EQ(parameters_.WriteSBoxSet(path.c_str(), &identity), 0);
  const SBoxSet weak = WithTableSwapped(kSwapsTo98, 2);
  EXPECT_EQ(parameters_.WriteSBoxSetEx(path.c_str(), &weak), 0);
  // Size -1 means that neither refused write created the file; an empty file would give 0.
  EXPECT_EQ(FileSizeOf(path), -1);
  const SBoxSet enough = WithTableSwapped(kSwapsTo100, 3);
  ASSERT_EQ(parameters_.WriteSBoxSetEx(path.c_str(), &enough), 1);
  SBoxSet back;
  ASSERT_EQ(parameters_.ReadSBoxSet(path.c_str(), &back), 1);
  EXPECT_EQ(0, std::memcmp(&back, &enough, sizeof(back)));
}

// The checksummed file: the set, 1024 further bytes, the CRC of the 2048.
std::vector<uint8_t> ChecksummedFile(const SBoxSet& set) {
  // 2052 is 1024 bytes of set, 1024 of filler and 4 of checksum. The checksum is computed last,
  // over the finished 2048 bytes, and stored with its low byte first.
  std::vector<uint8_t> file(2052);
  std::memcpy(file.data(), set.sBoxes, 1024);
  for (int i = 1024; i < 2048; ++i) file[i] = static_cast<uint8_t>(i * 31);
  StoreLe32(file.data() + 2048, Crc32(file.data(), 2048));
  return file;
}

TEST_F(ParameterFiles, ChecksummedSetsReadWhenChecksumAndCheckPass) {
  const std::string path = Path("checksummed");
  PutFile(path, ChecksummedFile(StandardSet()));
  SBoxSet back;
  EXPECT_EQ(parameters_.ReadSBoxSetChecked(path.c_str(), &back), 1);
  EXPECT_EQ(parameters_.IsStandardSBoxSet(&back), 1);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // The weak set carries a correct checksum, so only the S-box check can refuse it. The other
  // three start as valid files and are spoiled below by index, so their order here matters.
  std::vector<Case> refused = {
      {"weak set", ChecksummedFile(WithTableSwapped(kSwapsTo98, 1))},
      {"short", ChecksummedFile(StandardSet())},
      {"long", ChecksummedFile(StandardSet())},
      {"covered byte changed", ChecksummedFile(StandardSet())},
  };
  refused[1].file.pop_back();
  refused[2].file.push_back(0);
  // Byte 2000 lies in the filler after the set, so the S-boxes are still the standard ones and
  // only the checksum can tell.
  refused[3].file[2000] ^= 1;
  for (const Case& c : refused) {
    PutFile(path, c.file);
    // The 0xA5 fill shows that a refused read zeroes the output instead of leaving it as it was.
    std::memset(&back, 0xA5, sizeof(back));
    EXPECT_EQ(parameters_.ReadSBoxSetCheckedEx(path.c_str(), &back), 0) << c.name;
    const SBoxSet zero = {};
    EXPECT_EQ(0, std::memcmp(&back, &zero, sizeof(back))) << c.name;
  }
}

}  // namespace
