// The files that need no host: DKE text and binary, curve text, including
// malformed text (the parser runs under the sanitizers in their build).
#include <cstring>
#include <sstream>

#include "crypto/gost/gost28147.h"
#include "tests/containers/files/files_fixture.h"

namespace {

// Entry i of row r of a packed table.
uint32_t Entry(const DKE& table, int row, int i) { return (table.packed[16 * (row / 2) + i] >> (4 * (row % 2))) & 15; }

// Each entry gets a high digit of 0, 1 or 2 that the reader must drop: entry 9 in column 1 is
// written as 19, in column 2 as 29. The CRLF after the label and the bare newline after each row
// exercise both line endings.
std::string DKEText(const DKE& table, const std::string& label = "DKE:") {
  std::ostringstream text;
  text << label << "\r\n";
  for (int row = 0; row < 8; ++row) {
    for (int i = 0; i < 16; ++i) text << std::hex << std::uppercase << (0x10 * (i % 3) + Entry(table, row, i)) << ' ';
    text << "\n";
  }
  return text.str();
}

// The curve text of a record pair and table, words as the curve's m asks.
std::string CurveText(const CurveParameters& curve, const CurveBasePoint& point, const DKE& table) {
  // Rounds up to whole 32-bit words: m = 163 gives 194 / 32 = 6.
  const uint32_t words = (curve.m + 31) / 32;
  std::ostringstream text;
  auto hexWords = [&](const uint32_t* values) {
    for (uint32_t i = 0; i < words; ++i) text << std::hex << values[i] << ' ';
    // std::hex stays set on the stream, so it is put back to decimal here; otherwise k1, k2, k3
    // and the cofactor would come out in hex.
    text << std::dec << '\n';
  };
  // The labels are single words, set off by a mix of spaces, tabs and newlines. Two of them stand
  // before the value of m, as in the malformed texts further down.
  text << "Curve-parameters\nm= " << curve.m << "\na=\t" << curve.a << "\nb:\n";
  hexWords(curve.b);
  text << "k1 " << curve.k1 << " k2 " << curve.k2 << " k3 " << curve.k3 << " h " << curve.cofactor << "\nP\n";
  hexWords(point.p);
  text << "n\n";
  hexWords(point.n);
  return text.str() + DKEText(table);
}

TEST_F(ParameterFiles, DKETextReadsTheLowFourBitsOfEachEntry) {
  const std::string path = Path("table.txt");
  PutText(path, DKEText(table_));
  DKE back;
  std::memset(&back, 0xA5, sizeof(back));
  EXPECT_EQ(parameters_.ReadDKEText(path.c_str(), &back), 1);
  EXPECT_EQ(0, std::memcmp(&back, &table_, sizeof(back)));
  // The only entry, 1F, keeps its low half F and lands in row 0, the low half of packed[0], which
  // gives 0x0F.
  PutText(path, "label 1F");
  EXPECT_EQ(parameters_.ReadDKEText(path.c_str(), &back), 1);
  EXPECT_EQ(back.packed[0], 0x0F);
  EXPECT_EQ(back.packed[1], 0x00);  // the rest is zero: a short file
  // A file that cannot be opened leaves the output alone, unlike a text that is too large, which
  // zeroes it.
  DKE untouched;
  std::memset(&untouched, 0xA5, sizeof(untouched));
  EXPECT_EQ(parameters_.ReadDKEText(Path("missing").c_str(), &untouched), 0);
  EXPECT_EQ(untouched.packed[63], 0xA5);
}

TEST_F(ParameterFiles, DKEBinaryHasTheEarlierEntryInTheHighHalf) {
  const std::string path = Path("table.bin");
  DKE standard;
  std::memcpy(standard.packed, DefaultDKE, 64);
  ASSERT_EQ(parameters_.WriteDKEBinary(path.c_str(), &standard), 1);
  // Two entries share each byte of the file, so the 128 entries of the table take 64 bytes.
  const std::vector<uint8_t> expected = {0xA9, 0xD6, 0xEB, 0x45, 0xF1, 0x3C, 0x70, 0x82, 0x80, 0xC4, 0x96, 0x7B};
  const std::vector<uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), expected);
  DKE back;
  EXPECT_EQ(parameters_.ReadDKEBinary(path.c_str(), &back), 1);
  EXPECT_EQ(0, std::memcmp(back.packed, DefaultDKE, 64));
  // One byte short and one byte long: the size must be exactly 64, and either refusal zeroes the
  // output.
  for (size_t size : {63u, 65u}) {
    std::vector<uint8_t> other = bytes;
    other.resize(size, 0x11);
    PutFile(path, other);
    std::memset(&back, 0xA5, sizeof(back));
    EXPECT_EQ(parameters_.ReadDKEBinary(path.c_str(), &back), 0) << size;
    EXPECT_TRUE(std::all_of(back.packed, back.packed + 64, [](uint8_t b) { return b == 0; })) << size;
  }
}

TEST_F(ParameterFiles, CurveTextReadsEveryFieldButNBits) {
  CSPParameters standard;
  for (uint32_t basis : {1u, 0u}) {
    // Walks the indexes of each basis until GetStandardCurve stops returning 1, so curves added to
    // the list are covered too. Each call overwrites the fixture's curve_ and point_.
    for (uint32_t index = 0; standard.GetStandardCurve(basis, index, &curve_, &point_) == 1; ++index) {
      const std::string path = Path("curve.txt");
      PutText(path, CurveText(curve_, point_, table_));
      CurveParameters curve;
      CurveBasePoint point;
      DKE table;
      ASSERT_EQ(parameters_.ReadCurveTextEx(path.c_str(), &curve, &point, &table), 1);
      EXPECT_EQ(0, std::memcmp(&curve, &curve_, sizeof(curve))) << basis << " " << index;
      EXPECT_EQ(point.nBits, 0u);
      // The text has no nBits, so the reader leaves 0. Copying the expected value in lets memcmp
      // compare the rest of the record in one go.
      point.nBits = point_.nBits;
      EXPECT_EQ(0, std::memcmp(&point, &point_, sizeof(point))) << basis << " " << index;
      EXPECT_EQ(0, std::memcmp(&table, &table_, sizeof(table)));
    }
  }
}

// A text with the return value and the m that reading it must give. An answer of 1 does not mean
// the text was complete: empty input is accepted and gives zeros.
struct MalformedText {
  const char* name;
  std::string text;
  int answer;
  uint32_t m;
};

TEST_F(ParameterFiles, MalformedCurveTextZeroesWhatItCannotRead) {
  const std::string longLabel(100000, 'x');
  std::string nineteenWords;
  // 608 bits fill exactly 19 words, the largest m accepted here; 609 would need a twentieth and is
  // refused.
  for (int i = 0; i < 19; ++i) nineteenWords += " 1";
  // The text holds zero bytes, so its string is built from the array's size less the terminator; a
  // plain conversion would stop at the first byte. The third word starts with 37, which is read as
  // m although a zero byte follows.
  static const char kBinary[] = "\x00\xff\x80 \x01\x02 37\x00 9";
  // An m that is read but out of range (609, -1) is refused with 0, while one too large to parse
  // counts as unreadable: m becomes 0 and the answer stays 1.
  const MalformedText cases[] = {
      {"empty", "", 1, 0},
      {"labels only", "a b", 1, 0},
      {"m too large", "a b 609 a 1 b 1 2 3", 0, 0},
      {"m negative", "a b -1 a 1", 0, 0},
      {"m largest", "a b 608 a 1 b" + nineteenWords, 1, 608},
      {"m overflowing", "a b 99999999999 a 1", 1, 0},
      {"word overflowing", "a b 32 a 1 b 1FFFFFFFF k 1", 1, 32},
      {"word not a number", "a b 64 a 1 b zz 12", 1, 64},
      {"long labels", longLabel + " " + longLabel + " 163 " + longLabel + " 1", 1, 163},
      {"binary bytes", std::string(kBinary, sizeof(kBinary) - 1), 1, 37},
  };
  for (const MalformedText& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("malformed.txt");
    PutText(path, c.text);
    CurveParameters curve;
    CurveBasePoint point;
    DKE table;
    std::memset(&curve, 0xA5, sizeof(curve));
    std::memset(&point, 0xA5, sizeof(point));
    std::memset(&table, 0xA5, sizeof(table));
    EXPECT_EQ(parameters_.ReadCurveText(path.c_str(), &curve, &point, &table), c.answer);
    EXPECT_EQ(curve.m, c.m);
    EXPECT_EQ(point.nBits, 0u);
    // Words above those m needs must be zero, not the 0xA5 fill: from word 6 on for m = 163, and
    // all of them when m is 0.
    for (uint32_t i = (c.m + 31) / 32; i < VX_CURVE_WORDS; ++i) {
      ASSERT_EQ(curve.b[i], 0u) << i;
      ASSERT_EQ(point.p[i], 0u) << i;
      ASSERT_EQ(point.n[i], 0u) << i;
    }
    // The high half of byte 63 is the last entry of row 7, which none of these texts reaches.
    EXPECT_EQ(table.packed[63] & 0xF0, 0);
  }
}

TEST_F(ParameterFiles, TextLargerThanOneMebibyteIsRefusedWithOutputsZeroed) {
  const std::string path = Path("large.txt");
  // Four bytes of label and 2^20 - 3 spaces make one byte over the limit. The second text below is
  // exactly 2^20 bytes and is accepted, though it holds no entries.
  PutText(path, "DKE " + std::string((1u << 20) - 3, ' '));
  DKE table;
  std::memset(&table, 0xA5, sizeof(table));
  EXPECT_EQ(parameters_.ReadDKEText(path.c_str(), &table), 0);
  EXPECT_EQ(table.packed[0], 0);
  PutText(path, "DKE " + std::string((1u << 20) - 4, ' '));
  EXPECT_EQ(parameters_.ReadDKEText(path.c_str(), &table), 1);
}

}  // namespace
