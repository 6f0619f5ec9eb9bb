// Parameter blobs: sizes, queries, the 4096-byte bound and the blob's own length.
#include <cstring>

#include "tests/containers/files/files_fixture.h"

namespace {

std::vector<uint8_t> Blob(uint32_t l, size_t size) {
  std::vector<uint8_t> blob(size);
  for (size_t i = 0; i < size; ++i) blob[i] = static_cast<uint8_t>(i * 13 + 5);
  std::memcpy(blob.data(), &l, 4);  // the tests run on little-endian machines
  return blob;
}

std::vector<uint8_t> Blob(uint32_t l) { return Blob(l, 3 * ((uint64_t{l} + 7) / 8) + 32); }

struct BlobCase {
  uint32_t l;
  size_t blobSize;
  int64_t plainFile;
  int64_t envelopedFile;
};

// Files of at most 4096 bytes are written (-1: refused, no file).
const BlobCase kBlobs[] = {
    {0, 32, 64, 129},         {1, 35, 67, 161},         {8, 35, 67, 161},         {9, 38, 70, 161},
    {1024, 416, 448, 513},    {10496, 3968, 4000, 4065}, {10504, 3971, 4003, -1}, {10752, 4064, 4096, -1},
    {10760, 4067, -1, -1},
};

TEST_F(ParameterFiles, BlobsOfEveryLengthWriteAndReadBackWithinTheirBound) {
  for (bool protection : {false, true}) {
    if (protection) host_.TurnProtectionOn("host protection");
    for (const BlobCase& c : kBlobs) {
      SCOPED_TRACE(std::to_string(c.l) + (protection ? " on" : " off"));
      const std::string path = Path("blob " + std::to_string(c.l) + (protection ? " on" : " off"));
      const std::vector<uint8_t> blob = Blob(c.l);
      ASSERT_EQ(blob.size(), c.blobSize);
      const int64_t size = protection ? c.envelopedFile : c.plainFile;
      ASSERT_EQ(parameters_.WriteParameterBlob(path.c_str(), blob.data(), static_cast<uint32_t>(blob.size())),
                size > 0 ? 1 : 0);
      EXPECT_EQ(FileSizeOf(path), size);
      if (size < 0) continue;
      uint32_t length = 0;
      EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 1);
      EXPECT_EQ(length, blob.size());
      std::vector<uint8_t> out(blob.size() - 1, 0xA5);
      length = static_cast<uint32_t>(out.size());
      EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), out.data(), &length), 0);
      EXPECT_EQ(length, out.size());
      EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xA5));
      out.assign(blob.size() + 5, 0);
      length = static_cast<uint32_t>(out.size());
      EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), out.data(), &length), 1);
      EXPECT_EQ(length, blob.size());
      out.resize(length);
      EXPECT_EQ(out, blob);
    }
  }
}

TEST_F(ParameterFiles, BlobsWhoseLengthDoesNotAgreeAreRefused) {
  const std::string path = Path("blob");
  uint32_t length = 0;
  // The writer does not check the form: the reader does.
  const std::vector<uint8_t> wrongFirstWord = Blob(16, 35);
  ASSERT_EQ(parameters_.WriteParameterBlob(path.c_str(), wrongFirstWord.data(), 35), 1);
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  // L near 2^32 announces a blob far beyond any file (no wrap to a small size).
  const std::vector<uint8_t> huge = Blob(0xFFFFFFF9u, 32);
  ASSERT_EQ(parameters_.WriteParameterBlob(path.c_str(), huge.data(), 32), 1);
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  // Too short for a digest, and a file above 4096 bytes.
  PutFile(path, std::vector<uint8_t>(31, 0));
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  PutFile(path, std::vector<uint8_t>(4097, 0));
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  // A digest that does not match.
  const std::vector<uint8_t> blob = Blob(64);
  ASSERT_EQ(parameters_.WriteParameterBlob(path.c_str(), blob.data(), static_cast<uint32_t>(blob.size())), 1);
  std::vector<uint8_t> file = FileBytes(path);
  file.back() ^= 0x80;
  PutFile(path, file);
  EXPECT_EQ(parameters_.ReadParameterBlob(path.c_str(), nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
  // Lengths whose file would pass 4096 bytes, or whose buffer would overflow.
  for (uint32_t tooLong : {4065u, 0xFFFFFFE0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(parameters_.WriteParameterBlob(Path("too long").c_str(), blob.data(), tooLong), 0) << tooLong;
  }
  EXPECT_EQ(FileSizeOf(Path("too long")), -1);
}

}  // namespace
