/*
 * Checks the block cipher, its lookup tables, its MAC and the rules of its context. Results are
 * compared with published vectors and with Model, a slow cipher built here from the same table and
 * key bytes. Tests on the Gost28147Cipher fixture start from a context whose table and key are
 * already set, while the others build their own. A computed MAC stays in the context until it is
 * read, so a test that wants another one has to read the first.
 */
#include "crypto/gost/gost28147.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/secure_wipe.h"
#include "tests/common/hex.h"
#include "tests/common/test_vectors.h"

namespace {

// A slow model of the cipher written the way the standard states it: eight
// 4-bit substitution blocks, a rotation by 11 and an explicit exchange of the
// halves after each round. The fast code folds all of that into tables and
// unrolled pairs of rounds, so agreement between the two means something.
struct Model {
  // Row i replaces bits 4i to 4i+3 of a round's sum, so row 0 serves the lowest nibble.
  uint8_t sbox[8][16];  // K1..K8
  uint32_t key[8];

  // Unpacks two rows from a run of 16 table bytes: low nibbles fill the even row, high nibbles the
  // odd one. Byte 0 of DefaultDKE is 0x8A, so sbox[0][0] becomes 10 and sbox[1][0] becomes 8.
  Model(const uint8_t* dke, const uint8_t* keyBytes) {
    for (int t = 0; t < 4; ++t) {
      for (int n = 0; n < 16; ++n) {
        sbox[2 * t][n] = dke[16 * t + n] & 0x0F;
        sbox[2 * t + 1][n] = dke[16 * t + n] >> 4;
      }
    }
    for (int i = 0; i < 8; ++i) {
      // Key words are little-endian: bytes 81 82 83 84 give 0x84838281. The top byte is widened to
      // unsigned before its shift, because a byte of 0x80 or more moved 24 places would not fit a
      // signed int.
      key[i] = static_cast<uint32_t>(keyBytes[4 * i] | keyBytes[4 * i + 1] << 8 | keyBytes[4 * i + 2] << 16) |
               static_cast<uint32_t>(keyBytes[4 * i + 3]) << 24;
    }
  }

  // Substitutes the eight nibbles separately, then rotates left by 11. With the default table the
  // low byte of x = 0 becomes 0x8A, which the rotation moves to 0x45000; that is the first entry
  // expected of expanded table 0 below.
  uint32_t F(uint32_t x) const {
    uint32_t y = 0;
    for (int i = 0; i < 8; ++i) y |= static_cast<uint32_t>(sbox[i][(x >> (4 * i)) & 15]) << (4 * i);
    return (y << 11) | (y >> 21);
  }

  // Rounds with the given key indexes, each followed by the exchange; the
  // last exchange is undone when lastSwap is false.
  void Rounds(uint32_t& n1, uint32_t& n2, const std::vector<int>& order, bool lastSwap) const {
    for (int k : order) {
      // The sum with the key word wraps modulo 2^32. The result waits in a temporary because the
      // old n1 still has to move to n2.
      uint32_t next = n2 ^ F(n1 + key[k]);
      n2 = n1;
      n1 = next;
    }
    if (!lastSwap) std::swap(n1, n2);
  }

  // Encryption takes the key words upwards three times and downwards once; decryption takes them
  // upwards once and downwards three times. That is the encryption order read backwards, so the 32
  // rounds are undone last to first.
  static std::vector<int> Order(bool decrypt) {
    std::vector<int> up = {0, 1, 2, 3, 4, 5, 6, 7}, down = {7, 6, 5, 4, 3, 2, 1, 0}, order;
    for (int pass = 0; pass < 4; ++pass) {
      bool forward = decrypt ? pass == 0 : pass != 3;
      const std::vector<int>& part = forward ? up : down;
      order.insert(order.end(), part.begin(), part.end());
    }
    return order;
  }

  // Works in place and leaves out the last exchange. The halves then lie where a call in the
  // opposite direction needs them, so one round routine serves both directions.
  void Block(uint8_t* block, bool decrypt) const {
    uint32_t n1 = Load(block), n2 = Load(block + 4);
    Rounds(n1, n2, Order(decrypt), false);
    Store(block, n1);
    Store(block + 4, n2);
  }

  // Chains the blocks through n1 and n2 with 16 rounds for each, keeping the final exchange. The
  // size is rounded up to a multiple of 8: 9 bytes become 16, 8 stay 8, and 0 stay 0, which runs
  // no rounds and returns 0.
  uint32_t Mac(const std::vector<uint8_t>& data) const {
    std::vector<uint8_t> padded = data;
    padded.resize((data.size() + 7) / 8 * 8, 0);
    uint32_t n1 = 0, n2 = 0;
    for (size_t i = 0; i < padded.size(); i += 8) {
      n1 ^= Load(&padded[i]);
      n2 ^= Load(&padded[i + 4]);
      Rounds(n1, n2, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, true);
    }
    return n1;
  }

  // Goes through memcpy because a byte pointer need not be aligned for a 32-bit read.
  static uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // the test hosts are little-endian
  }
  static void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
};

const std::vector<uint8_t> kKey = HexToBytes("8182838485868788898a8b8c8d8e8f80d1d2d3d4d5d6d7d8d9dadbdcdddedfd0");

// Gives repeatable test bytes, such as 3, 40, 77 for seed 3. Without the i >> 3 term they would
// repeat after 256, and the last of the 33 blocks in the ECB test would equal the first.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 37 * i + (i >> 3));
  return bytes;
}

class Gost28147Cipher : public ::testing::Test {
 protected:
  // The context is cleared first because the member has no initializer, and leftover status bits
  // could pass for a set key or a pending MAC. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    std::memset(&context_, 0, sizeof context_);
    ASSERT_EQ(Gost28147SetParam(&context_, DefaultDKE, kGost28147ParamDke), 1);
    ASSERT_EQ(Gost28147SetParam(&context_, kKey.data(), kGost28147ParamKey), 1);
  }
  // Runs after a failed test body too, so the key words are erased in either case.
  void TearDown() override { SecureWipe(&context_, sizeof context_); }

  // Reading uses up the pending MAC, so this works once per Gost28147Mac call. The four bytes are
  // joined little-endian to be comparable with macN1 and Model::Mac.
  uint32_t ReadMac() {
    uint8_t mac[4] = {};
    EXPECT_EQ(Gost28147GetParam(&context_, mac, kGost28147ParamMac), 1);
    return static_cast<uint32_t>(mac[0] | mac[1] << 8 | mac[2] << 16) | static_cast<uint32_t>(mac[3]) << 24;
  }

  Gost28147Context context_;
};

TEST(Gost28147Vectors, PublishedEcbVectors) {
  std::vector<TestVector> vectors = LoadPublishedVectors("GOST 28147-89");
  // Without this an empty vector list would let the loop pass having tested nothing.
  ASSERT_GE(vectors.size(), 5u);
  for (const TestVector& v : vectors) {
    SCOPED_TRACE(v.Get("variant") + " key " + v.Get("key"));
    ASSERT_EQ(v.Get("mode"), "ECB-encrypt");
    std::vector<uint8_t> dke = HexToBytes(v.Get("dke")), key = HexToBytes(v.Get("key"));
    std::vector<uint8_t> block = HexToBytes(v.Get("input"));
    // The sizes are checked first because SetParam and the cipher calls get bare pointers, with no
    // length for the table or the key.
    ASSERT_EQ(dke.size(), 64u);
    ASSERT_EQ(key.size(), 32u);
    ASSERT_EQ(block.size(), 8u);

    Gost28147Context context = {};
    ASSERT_EQ(Gost28147SetParam(&context, dke.data(), kGost28147ParamDke), 1);
    ASSERT_EQ(Gost28147SetParam(&context, key.data(), kGost28147ParamKey), 1);
    ASSERT_EQ(Gost28147EncryptEcb(block.data(), 1, &context), 1);
    EXPECT_EQ(BytesToHex(block), v.Get("output"));
    // Decrypting in place brings back the input, which the bare block functions then start from.
    ASSERT_EQ(Gost28147DecryptEcb(block.data(), 1, &context), 1);
    EXPECT_EQ(BytesToHex(block), v.Get("input"));

    // The bare block function with the context's key words and tables.
    Gost28147EncryptBlock(block.data(), context.keyWords, context.roundTables);
    EXPECT_EQ(BytesToHex(block), v.Get("output"));
    Gost28147DecryptBlock(block.data(), context.keyWords, context.roundTables);
    EXPECT_EQ(BytesToHex(block), v.Get("input"));
    SecureWipe(&context, sizeof context);
  }
}

TEST(Gost28147Vectors, PublishedMacVector) {
  std::vector<TestVector> vectors = LoadPublishedVectors("GOST 28147-89 MAC (imitovstavka)");
  ASSERT_GE(vectors.size(), 1u);
  for (const TestVector& v : vectors) {
    std::vector<uint8_t> dke = HexToBytes(v.Get("dke")), key = HexToBytes(v.Get("key"));
    std::vector<uint8_t> data = HexToBytes(v.Get("input"));
    Gost28147Context context = {};
    ASSERT_EQ(Gost28147SetParam(&context, dke.data(), kGost28147ParamDke), 1);
    ASSERT_EQ(Gost28147SetParam(&context, key.data(), kGost28147ParamKey), 1);
    // The length is in bytes here, whereas the ECB calls count blocks of 8.
    ASSERT_EQ(Gost28147Mac(data.data(), static_cast<uint32_t>(data.size()), &context), 1);
    uint8_t mac[4] = {};
    ASSERT_EQ(Gost28147GetParam(&context, mac, kGost28147ParamMac), 1);
    EXPECT_EQ(BytesToHex(mac, 4), v.Get("output"));
    SecureWipe(&context, sizeof context);
  }
}

// The default table against its unpacked form, substitution block by block.
TEST(Gost28147Tables, DefaultDkeUnpacksToTheStandardBlocks) {
  const uint8_t blocks[8][16] = {
      {10, 9, 13, 6, 14, 11, 4, 5, 15, 1, 3, 12, 7, 0, 8, 2},  {8, 0, 12, 4, 9, 6, 7, 11, 2, 3, 1, 15, 5, 14, 10, 13},
      {15, 6, 5, 8, 14, 11, 10, 4, 12, 0, 3, 7, 2, 9, 1, 13},  {3, 8, 13, 9, 6, 11, 15, 0, 2, 5, 12, 10, 4, 14, 1, 7},
      {15, 8, 14, 9, 7, 2, 0, 13, 12, 6, 1, 5, 11, 4, 3, 10},  {2, 8, 9, 7, 5, 15, 0, 11, 12, 1, 13, 14, 10, 3, 6, 4},
      {3, 8, 11, 5, 6, 4, 14, 10, 2, 12, 1, 7, 9, 15, 13, 0},  {1, 2, 3, 14, 6, 13, 11, 8, 15, 10, 12, 5, 7, 9, 0, 4},
  };
  for (int t = 0; t < 4; ++t) {
    for (int n = 0; n < 16; ++n) {
      // The odd row supplies the high nibble: byte 0 is 8 * 16 + 10 = 138, or 0x8A.
      EXPECT_EQ(DefaultDKE[16 * t + n], blocks[2 * t + 1][n] * 16 + blocks[2 * t][n]) << "byte " << 16 * t + n;
    }
  }
}

TEST(Gost28147Tables, DefaultDkeExpandsToKnownEntries) {
  static uint32_t tables[4][256];
  Gost28147ExpandSBox(DefaultDKE, tables);
  // The expected words follow from the rows of the previous test. For table 2, index 0xAB, nibble
  // 11 gives 5 in the fifth row and nibble 10 gives 13 in the sixth, so the byte is 0xD5 at bit
  // 16. Rotating left by 11 carries its top three bits round to the bottom: 0xA8000006.
  struct Entry {
    int table, index;
    uint32_t value;
  } const entries[] = {
      {0, 0x00, 0x45000},    {0, 0xFF, 0x69000},    {1, 0x12, 0x4280000},
      {2, 0xAB, 0xA8000006}, {3, 0x00, 0x98},       {3, 0xFF, 0x200},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(tables[e.table][e.index], e.value) << "T" << e.table << "[" << e.index << "]";
  }
}

// Setting the standard table copies an expansion made once; any copy of its
// bytes gives that expansion, and another table is expanded afresh.
TEST(Gost28147Tables, SettingATableGivesItsExpansion) {
  std::vector<uint8_t> standard(DefaultDKE, DefaultDKE + 64);
  std::vector<uint8_t> other = standard;
  // Changes one high nibble, entry 1 of the fourth row, from 8 to 9. The standard table comes
  // round again after it, to show that expanding another table left the kept expansion intact.
  other[17] ^= 0x10;
  for (const std::vector<uint8_t>& dke : {standard, other, standard}) {
    static uint32_t expanded[4][256];
    Gost28147ExpandSBox(dke.data(), expanded);
    Gost28147Context context = {};
    ASSERT_EQ(Gost28147SetParam(&context, dke.data(), kGost28147ParamDke), 1);
    EXPECT_EQ(std::memcmp(context.roundTables, expanded, sizeof(expanded)), 0);
  }
}

// The four lookups equal the nibble substitution followed by the rotation.
TEST(Gost28147Tables, LookupsEqualSubstitutionAndRotation) {
  static uint32_t tables[4][256];
  // These rows are not permutations: 12 stands in the first one at index 5 and again at 8. The
  // comparison does not need them to be, since F is not inverted.
  std::vector<uint8_t> dke = Pattern(64, 3);
  Gost28147ExpandSBox(dke.data(), tables);
  Model model(dke.data(), kKey.data());
  uint32_t x = 0x01234567;
  // The multiplier is 1 modulo 4 and the increment is odd, so the generator has full period modulo
  // 2^32 and the 4096 words all differ.
  for (int i = 0; i < 4096; ++i, x = x * 1664525u + 1013904223u) {
    // XOR can join the lookups because the four tables fill separate groups of 8 bits, even after
    // the rotation.
    uint32_t lookups = tables[0][x & 0xFF] ^ tables[1][(x >> 8) & 0xFF] ^ tables[2][(x >> 16) & 0xFF] ^
                       tables[3][x >> 24];
    ASSERT_EQ(lookups, model.F(x)) << std::hex << x;
  }
}

TEST_F(Gost28147Cipher, EcbMatchesModelOverManyBlocks) {
  Model model(DefaultDKE, kKey.data());
  std::vector<uint8_t> data = Pattern(8 * 33, 11), expected = data;
  for (size_t i = 0; i < expected.size(); i += 8) model.Block(&expected[i], false);
  std::vector<uint8_t> original = data;
  // The count is in blocks: 33 of them make up the 264 bytes. The call overwrites its input, so
  // the plain bytes were kept in original.
  ASSERT_EQ(Gost28147EncryptEcb(data.data(), 33, &context_), 1);
  EXPECT_EQ(BytesToHex(data), BytesToHex(expected));
  ASSERT_EQ(Gost28147DecryptEcb(data.data(), 33, &context_), 1);
  EXPECT_EQ(BytesToHex(data), BytesToHex(original));
}

TEST_F(Gost28147Cipher, EcbCountZeroTouchesNothing) {
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A count of zero is reported as success, not as a refusal.
  EXPECT_EQ(Gost28147EncryptEcb(block, 0, &context_), 1);
  EXPECT_EQ(Gost28147DecryptEcb(block, 0, &context_), 1);
  EXPECT_EQ(BytesToHex(block, 8), "0102030405060708");
}

// Lengths around the block boundary: the tail is completed with zero bytes,
// a whole last block gets no extra pass, and nothing runs for no data.
TEST_F(Gost28147Cipher, MacMatchesModelAtBlockBoundaries) {
  Model model(DefaultDKE, kKey.data());
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 64, 100}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data = Pattern(length, 5);
    ASSERT_EQ(Gost28147Mac(data.data(), static_cast<uint32_t>(length), &context_), 1);
    // This read also clears the pending MAC; without it the next length would be refused.
    EXPECT_EQ(ReadMac(), model.Mac(data));
  }
}

TEST_F(Gost28147Cipher, MacTailEqualsZeroCompletedBlock) {
  // Elements not listed are zero, so data is its own padded form for length 9. For length 1 the
  // next byte in memory is 8, and reading past the length would give a MAC different from that of
  // first.
  const uint8_t data[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  const uint8_t first[8] = {9};
  struct Case {
    const uint8_t* shortData;
    uint32_t shortLength;
    const uint8_t* padded;
    uint32_t paddedLength;
  } const cases[] = {{data, 9, data, 16}, {data, 1, first, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortLength);
    ASSERT_EQ(Gost28147Mac(c.shortData, c.shortLength, &context_), 1);
    const uint32_t shortMac = ReadMac();
    ASSERT_EQ(Gost28147Mac(c.padded, c.paddedLength, &context_), 1);
    EXPECT_EQ(shortMac, ReadMac());
  }
}

TEST_F(Gost28147Cipher, EmptyMacIsZeroAndReadable) {
  // A null pointer is accepted with length 0, and the call still leaves a MAC to be read.
  EXPECT_EQ(Gost28147Mac(nullptr, 0, &context_), 1);
  EXPECT_EQ(ReadMac(), 0u);
}

TEST_F(Gost28147Cipher, PendingMacRules) {
  const std::vector<uint8_t> a = Pattern(24, 1), b = Pattern(24, 2);
  ASSERT_EQ(Gost28147Mac(a.data(), 24, &context_), 1);
  // Taken straight from the context, since GetParam would end the pending state that the next
  // checks depend on.
  const uint32_t first_mac = context_.macN1;

  EXPECT_EQ(Gost28147Mac(b.data(), 24, &context_), 0);  // refused while pending
  // This key stays loaded after the checks below, so kKey has to be set again before the MAC of a
  // is repeated.
  const uint8_t other_key[32] = {0x55};
  EXPECT_EQ(Gost28147SetParam(&context_, other_key, kGost28147ParamKey), 1);  // leaves the MAC alone
  EXPECT_EQ(Gost28147SetParam(&context_, DefaultDKE, kGost28147ParamDke), 1);
  EXPECT_EQ(ReadMac(), first_mac);
  EXPECT_EQ(context_.macN1, 0u);
  EXPECT_EQ(context_.macN2, 0u);

  // The filler shows whether a refused read writes to the output.
  uint8_t mac[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Gost28147GetParam(&context_, mac, kGost28147ParamMac), 0);  // already read
  EXPECT_EQ(BytesToHex(mac, 4), "eeeeeeee");

  // A fresh state after the read: the same data and key give the same MAC.
  ASSERT_EQ(Gost28147SetParam(&context_, kKey.data(), kGost28147ParamKey), 1);
  ASSERT_EQ(Gost28147Mac(a.data(), 24, &context_), 1);
  EXPECT_EQ(ReadMac(), first_mac);
}

TEST(Gost28147Context, RefusesUntilKeyAndTableAreBothSet) {
  struct Case {
    const char* name;
    // tableFirst matters only when both are set; the last two cases show that either order works.
    bool key, table, tableFirst;
    int expected;
  } const cases[] = {
      {"nothing", false, false, false, 0}, {"key only", true, false, false, 0},
      {"table only", false, true, false, 0}, {"key then table", true, true, false, 1},
      {"table then key", true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gost28147Context context = {};
    // An ASSERT in the lambda leaves only the lambda, so a failure is recorded but the case goes
    // on.
    auto setTable = [&] { ASSERT_EQ(Gost28147SetParam(&context, DefaultDKE, kGost28147ParamDke), 1); };
    if (c.table && c.tableFirst) setTable();
    if (c.key) {
      ASSERT_EQ(Gost28147SetParam(&context, kKey.data(), kGost28147ParamKey), 1);
    }
    if (c.table && !c.tableFirst) setTable();

    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Gost28147EncryptEcb(block, 1, &context), c.expected);
    EXPECT_EQ(Gost28147DecryptEcb(block, 1, &context), c.expected);
    EXPECT_EQ(BytesToHex(block, 8), "0102030405060708");  // refused or round trip
    EXPECT_EQ(Gost28147Mac(block, 8, &context), c.expected);
    // A refused MAC call must not mark a MAC as pending.
    EXPECT_EQ((context.status & kGost28147MacPending) != 0, c.expected == 1);
    // One order is enough for the comparison with the model. The round trip has left the plain
    // bytes in block, and the MAC still pending does not stop encryption.
    if (c.tableFirst) {
      Model model(DefaultDKE, kKey.data());
      model.Block(block, false);
      uint8_t mine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      ASSERT_EQ(Gost28147EncryptEcb(mine, 1, &context), 1);
      EXPECT_EQ(BytesToHex(mine, 8), BytesToHex(block, 8));
    }
    SecureWipe(&context, sizeof context);
  }
}

TEST(Gost28147Context, UnknownCodesAreRefusedAndChangeNothing) {
  Gost28147Context context = {};
  // Snapshot for the byte comparison at the end, which covers status, key words and tables at
  // once.
  Gost28147Context before = context;
  uint8_t value[64] = {1};
  for (uint32_t code : {0u, 3u, 4u, 5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Gost28147SetParam(&context, value, code), 0) << code;
  }
  for (uint32_t code : {0u, 1u, 2u, 3u, 5u}) {
    EXPECT_EQ(Gost28147GetParam(&context, value, code), 0) << code;
  }
  EXPECT_EQ(Gost28147GetParam(&context, value, kGost28147ParamMac), 0);  // nothing pending
  EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0);
  EXPECT_EQ(value[0], 1);
}

}  // namespace
