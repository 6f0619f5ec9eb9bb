// The context: parameter codes, order of calls, MAC, export and import,
// counter start.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "common/byte_order.h"
#include "crypto/kalyna/gf_tables.h"
#include "crypto/kalyna/kalyna_context.h"
#include "crypto/kalyna/kalyna_mac.h"
#include "tests/common/hex.h"
#include "tests/kalyna/kalyna_fixture.h"

namespace {

// Checks the context through its parameter calls, ECB and MAC, and looks at its inner state in an
// exported image read at the offsets of KalynaContext. The working order is block size, key size,
// key, and then data; an IV and a MAC length need the block size, and a counter start needs both
// key and IV. The state bits in the first word of the image record which of these steps have been
// done. Expected MACs are rebuilt from single ECB blocks, and refused calls are checked for what
// they leave behind.
constexpr KalynaShape kSuite = {256, 256};

std::vector<uint8_t> Export(KalynaContext* context) {
  std::vector<uint8_t> image(kKalynaImageSize);
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns one. After a failure the callers therefore go on with whatever the image holds.
  EXPECT_EQ(1, KalynaGetParam(context, image.data(), kKalynaParamImage));
  return image;
}

uint32_t StateBits(KalynaContext* context) { return LoadLe32(Export(context).data()); }

// The block is taken by value, so the caller's copy keeps the plaintext.
std::vector<uint8_t> Encrypted(KalynaContext* context, std::vector<uint8_t> block) {
  EXPECT_EQ(1, KalynaEncryptEcb(block.data(), 1, context));
  return block;
}

std::vector<uint8_t> Xor(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  // The length of a decides, so b must be at least as long.
  for (size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

std::vector<uint8_t> GetMac(KalynaContext* context, size_t bytes) {
  // The caller passes the MAC length rounded up to whole bytes, 8 for 61 bits. The four extra
  // bytes catch a copy that runs past it.
  std::vector<uint8_t> mac(bytes + 4, 0xCC);
  EXPECT_EQ(1, KalynaGetParam(context, mac.data(), kKalynaParamMac));
  for (size_t i = bytes; i < mac.size(); ++i) EXPECT_EQ(mac[i], 0xCC) << "written past the MAC";
  mac.resize(bytes);
  return mac;
}

TEST(KalynaContext, NewContextHoldsTheStandardTablesAndNothingElse) {
  KalynaPtr context(KalynaNew());
  ASSERT_TRUE(context);
  std::vector<uint8_t> image = Export(context.get());
  EXPECT_EQ(LoadLe32(image.data()), kKalynaTables);
  // The first word is left out because it holds the table bit. From byte 4 up to the S-boxes no
  // size, key or MAC may be present yet.
  for (size_t i = 4; i < offsetof(KalynaContext, sBoxes); ++i) ASSERT_EQ(image[i], 0) << i;
  for (size_t i = offsetof(KalynaContext, reserved2); i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, sBoxes), StandardSBoxSet, 1024));
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, invSBoxes), StandardInvSBoxes, 1024));
  // 16384 bytes are 8 tables of 256 words of 8 bytes, and the S-box sets above are 4 times 256
  // bytes.
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, encTables), StandardEncTables, 16384));
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, decTables), StandardDecTables, 16384));
  uint32_t size = 0;
  EXPECT_EQ(1, KalynaGetParam(context.get(), &size, kKalynaParamImageSize));
  EXPECT_EQ(size, 37696u);
}

TEST(KalynaContext, BlockLengths) {
  struct Case {
    uint32_t bits;
    uint32_t readBack;  // 0: refused
  };
  // A length counts in whole 64-bit words, and the word count must be 2, 4 or 8. So 191 / 64 = 2
  // is taken as 128 bits, while 192 / 64 = 3 is refused.
  const Case cases[] = {{128, 128}, {191, 128}, {256, 256}, {319, 256}, {512, 512}, {575, 512},
                        {127, 0},   {192, 0},   {320, 0},   {576, 0},   {1024, 0},  {0, 0}};
  for (const Case& c : cases) {
    KalynaPtr context(KalynaNew());
    ASSERT_EQ(c.readBack != 0, SetU32(context.get(), kKalynaParamBlockBits, c.bits) == 1) << c.bits;
    uint32_t bits = 0xDEAD;
    EXPECT_EQ(c.readBack != 0, KalynaGetParam(context.get(), &bits, kKalynaParamBlockBits) == 1) << c.bits;
    // A refused read must leave the destination alone, so the 0xDEAD put there before survives.
    EXPECT_EQ(bits, c.readBack ? c.readBack : 0xDEAD) << c.bits;
  }
}

TEST(KalynaContext, KeyLengths) {
  struct Case {
    uint32_t blockBits;
    uint32_t keyBits;
    bool accepted;
  };
  // The key must have as many words as the block or twice as many, but no more than 8. 300 bits
  // count as 4 words and fit a 128-bit block as a 256-bit key; 512/1024 is double the block yet
  // too long.
  const Case cases[] = {{128, 128, true},  {128, 256, true},  {128, 300, true},  {256, 256, true},
                        {256, 512, true},  {512, 512, true},  {128, 192, false}, {128, 512, false},
                        {256, 128, false}, {256, 1024, false}, {512, 256, false}, {512, 1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockBits) + "/" + std::to_string(c.keyBits));
    KalynaPtr context(KalynaNew());
    ASSERT_EQ(1, SetU32(context.get(), kKalynaParamBlockBits, c.blockBits));
    EXPECT_EQ(c.accepted, SetU32(context.get(), kKalynaParamKeyBits, c.keyBits) == 1);
    uint32_t bits = 0;
    EXPECT_EQ(c.accepted, KalynaGetParam(context.get(), &bits, kKalynaParamKeyBits) == 1);
    EXPECT_EQ(c.accepted, (StateBits(context.get()) & kKalynaKeySize) != 0);
    if (c.accepted) {
      // Reading back gives the rounded length: 300 / 64 * 64 = 256.
      EXPECT_EQ(bits, c.keyBits / 64 * 64);
    }
  }
  KalynaPtr noBlock(KalynaNew());
  // Without a block size there is nothing to pair the key length with, so even a length that suits
  // some blocks is refused.
  EXPECT_EQ(0, SetU32(noBlock.get(), kKalynaParamKeyBits, 256));
}

TEST(KalynaContext, CallsOutOfOrderAreRefused) {
  KalynaPtr context(KalynaNew());
  KalynaContext* c = context.get();
  uint8_t buffer[64] = {};
  // 1216 bytes are 19 keys of 64 bytes, the longest output of the round-key codes, so a call that
  // is wrongly accepted still stays inside the array.
  uint8_t out[1216] = {};
  const uint64_t start = 1;
  EXPECT_EQ(0, KalynaSetParam(c, buffer, kKalynaParamIv));  // IV before the block size
  EXPECT_EQ(0, SetU32(c, kKalynaParamMacBits, 64));  // MAC length before the block size
  ASSERT_EQ(1, SetU32(c, kKalynaParamBlockBits, 256));
  EXPECT_EQ(0, KalynaSetParam(c, buffer, kKalynaParamKey));  // key before the key size
  EXPECT_EQ(0, KalynaSetParam(c, buffer, kKalynaParamMac));  // expected MAC before its length
  ASSERT_EQ(1, SetU32(c, kKalynaParamKeyBits, 256));
  EXPECT_EQ(0, KalynaEncryptEcb(buffer, 1, c));  // no key yet
  EXPECT_EQ(0, KalynaDecryptEcb(buffer, 1, c));
  EXPECT_EQ(0, KalynaMac(buffer, 256, c));
  EXPECT_EQ(0, KalynaGetParam(c, out, kKalynaParamEncRoundKeys));
  EXPECT_EQ(0, KalynaGetParam(c, out, kKalynaParamDecRoundKeys));
  EXPECT_EQ(0, KalynaGetParam(c, out, kKalynaParamMac));
  // Key and IV are both absent here. The same call is repeated once the key is set, to show that
  // the key alone is not enough.
  EXPECT_EQ(0, KalynaSetParam(c, &start, kKalynaParamCounterStart));
  ASSERT_EQ(1, KalynaSetParam(c, buffer, kKalynaParamKey));
  EXPECT_EQ(0, KalynaSetParam(c, &start, kKalynaParamCounterStart));  // no IV
  // Codes that only the other direction knows, and codes that neither knows.
  for (uint32_t code : std::initializer_list<uint32_t>{
           0, kKalynaParamEncRoundKeys, kKalynaParamDecRoundKeys, kKalynaParamImageSize, 13,
           0xFFFFFFFF}) {
    EXPECT_EQ(0, KalynaSetParam(c, buffer, code)) << code;
  }
  for (uint32_t code : std::initializer_list<uint32_t>{
           0, kKalynaParamSBoxes, kKalynaParamKey, kKalynaParamIv, kKalynaParamMacBits,
           kKalynaParamCounterStart, 13}) {
    EXPECT_EQ(0, KalynaGetParam(c, out, code)) << code;
  }
  // A MAC on a context without key changes nothing, macStarted included.
  KalynaPtr fresh(KalynaNew());
  EXPECT_EQ(0, KalynaMac(buffer, 8, fresh.get()));
  // macStarted stays 0 because the missing key is noticed first. With a key present, a refused MAC
  // of zero bits leaves it at 1, as MacOfOneBitAndOfNothing shows.
  EXPECT_EQ(0u, LoadLe32(Export(fresh.get()).data() + offsetof(KalynaContext, macStarted)));
}

TEST(KalynaContext, SizeChangesDropWhatDependsOnThem) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  KalynaContext* c = context.get();
  const std::vector<uint8_t> iv(32, 7);
  ASSERT_EQ(1, KalynaSetParam(c, iv.data(), kKalynaParamIv));
  // The MAC length has to come before the expected MAC, because it decides how many bytes of that
  // value are copied.
  ASSERT_EQ(1, SetU32(c, kKalynaParamMacBits, 64));
  ASSERT_EQ(1, KalynaSetParam(c, iv.data(), kKalynaParamMac));
  ASSERT_EQ(1, KalynaMac(iv.data(), 256, c));
  // With all eight low state bits set first, the masks below show exactly which bits a size change
  // clears.
  EXPECT_EQ(StateBits(c), 0xFFu);

  ASSERT_EQ(1, SetU32(c, kKalynaParamKeyBits, 512));  // the key size again drops only the key
  EXPECT_EQ(StateBits(c), 0xFFu & ~kKalynaKey);
  ASSERT_EQ(1, SetU32(c, kKalynaParamKeyBits, 256));
  // The key is put back so that the change of block size has a key to drop. The temporary vector
  // lives only until the call returns.
  ASSERT_EQ(1, KalynaSetParam(c, Counting(32).data(), kKalynaParamKey));

  ASSERT_EQ(1, SetU32(c, kKalynaParamBlockBits, 512));  // the block size again keeps only the tables
  EXPECT_EQ(StateBits(c), kKalynaTables | kKalynaBlockSize);
  uint8_t block[64] = {};
  EXPECT_EQ(0, KalynaEncryptEcb(block, 1, c));
  EXPECT_EQ(0, KalynaGetParam(c, block, kKalynaParamMac));
  EXPECT_EQ(0, KalynaSetParam(c, Counting(64).data(), kKalynaParamKey));  // a key needs its size again
}

TEST(KalynaContext, EcbHasNoChainingAndZeroBlocksChangeNothing) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  std::vector<uint8_t> blocks(96, 0x5C);
  EXPECT_EQ(1, KalynaEncryptEcb(blocks.data(), 0, context.get()));
  // A null pointer is accepted because with a count of zero no block is touched.
  EXPECT_EQ(1, KalynaEncryptEcb(nullptr, 0, context.get()));
  EXPECT_EQ(blocks, std::vector<uint8_t>(96, 0x5C));
  ASSERT_EQ(1, KalynaEncryptEcb(blocks.data(), 3, context.get()));
  // Three equal plaintext blocks must give three equal ciphertext blocks; any chaining between
  // them would make the second differ.
  EXPECT_EQ(0, std::memcmp(blocks.data(), blocks.data() + 32, 32));
  EXPECT_EQ(0, std::memcmp(blocks.data(), blocks.data() + 64, 32));
}

// The new S-box set rebuilds the tables but leaves the round keys made before.
TEST(KalynaContext, SBoxSetKeepsExistingRoundKeys) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  // The 256/256 variant has 15 round keys of 32 bytes.
  std::vector<uint8_t> before(15 * 32), after(15 * 32);
  ASSERT_EQ(1, KalynaGetParam(context.get(), before.data(), kKalynaParamEncRoundKeys));
  const std::vector<uint8_t> standardCipher = Encrypted(context.get(), Counting(32));
  std::vector<uint8_t> sBoxes(1024);
  // Each box is read backwards, so it stays a permutation: entry 0 of the new first box is
  // S_0(255).
  for (int i = 0; i < 1024; ++i) sBoxes[i] = StandardSBoxSet[i / 256][255 - i % 256];
  ASSERT_EQ(1, KalynaSetParam(context.get(), sBoxes.data(), kKalynaParamSBoxes));
  ASSERT_EQ(1, KalynaGetParam(context.get(), after.data(), kKalynaParamEncRoundKeys));
  EXPECT_EQ(before, after);
  // The ciphertext changes although the keys do not, because the block transform now uses the new
  // tables with the old keys. A caller who wants keys made from the new set has to set the key
  // again.
  EXPECT_NE(Encrypted(context.get(), Counting(32)), standardCipher);
}

// Codes 8 and 9 copy exactly the t + 1 keys of their own array: the
// decryption keys share only the first and the last key with the encryption
// keys.
TEST(KalynaContext, RoundKeyCodesCopyTheirOwnArray) {
  // The counts are in the order of kKalynaShapes and are indexed together with it.
  const size_t keyCounts[] = {11, 15, 15, 19, 19};
  for (size_t v = 0; v < 5; ++v) {
    const KalynaShape shape = kKalynaShapes[v];
    SCOPED_TRACE(std::to_string(shape.blockBits) + "/" + std::to_string(shape.keyBits));
    KalynaPtr context = MakeKeyed(shape, Counting(shape.keyBits / 8, 0x5D));
    ASSERT_TRUE(context);
    const std::vector<uint8_t> image = Export(context.get());
    const size_t keyBytes = shape.blockBits / 8;
    // This ranges from 11 * 16 = 176 bytes to 19 * 64 = 1216 bytes. The buffers below are 64 bytes
    // longer than the maximum, so each variant has guard bytes.
    const size_t used = keyCounts[v] * keyBytes;
    std::vector<uint8_t> enc(1216 + 64, 0xCC), dec(1216 + 64, 0xCC);
    ASSERT_EQ(1, KalynaGetParam(context.get(), enc.data(), kKalynaParamEncRoundKeys));
    ASSERT_EQ(1, KalynaGetParam(context.get(), dec.data(), kKalynaParamDecRoundKeys));
    const uint8_t* encImage = image.data() + offsetof(KalynaContext, encRoundKeys);
    const uint8_t* decImage = image.data() + offsetof(KalynaContext, decRoundKeys);
    EXPECT_EQ(0, std::memcmp(enc.data(), encImage, used));
    EXPECT_EQ(0, std::memcmp(dec.data(), decImage, used));
    for (size_t i = used; i < enc.size(); ++i) {
      ASSERT_EQ(enc[i], 0xCC) << "code 8 wrote byte " << i;
      ASSERT_EQ(dec[i], 0xCC) << "code 9 wrote byte " << i;
    }
    EXPECT_EQ(0, std::memcmp(enc.data(), dec.data(), keyBytes));
    EXPECT_EQ(0, std::memcmp(enc.data() + used - keyBytes, dec.data() + used - keyBytes, keyBytes));
    // The condition k + 1 < count leaves out the last key, and starting at 1 leaves out the first.
    // The keys between them went through the inverse mixing and must differ.
    for (size_t k = 1; k + 1 < keyCounts[v]; ++k) {
      EXPECT_NE(0, std::memcmp(enc.data() + k * keyBytes, dec.data() + k * keyBytes, keyBytes)) << "key " << k;
    }
  }
}

// The MAC against the chain built here from single ECB blocks: whole blocks
// are masked with E(0), a partial last block is padded with a 1 bit and zeros
// and masked with E(01 00 ... 00).
TEST(KalynaContext, MacOverBitStrings) {
  // The values lie on both sides of byte and block boundaries. 256 bits, for instance, are two
  // whole 128-bit blocks, one whole 256-bit block, or half a 512-bit block that needs padding.
  const uint64_t lengths[] = {1, 7, 8, 9, 200, 255, 256, 257, 511, 512, 513, 1000};
  for (KalynaShape shape : kKalynaShapes) {
    KalynaPtr context = MakeKeyed(shape, Counting(shape.keyBits / 8, 0x21));
    const size_t n = shape.blockBits;
    for (uint64_t bits : lengths) {
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(bits));
      // Exactly the bytes that hold the bits: any read beyond is a fault.
      std::vector<uint8_t> data = Counting((bits + 7) / 8, 0xE3);
      std::vector<uint8_t> state(n / 8, 0);
      // Rounded up, so 257 bits in 256-bit blocks make 2. No length is zero, so there is at least
      // one block and the subtraction for the tail cannot wrap.
      const uint64_t blocks = (bits + n - 1) / n;
      for (uint64_t b = 0; b + 1 < blocks; ++b) {
        state = Encrypted(context.get(), Xor(state, std::vector<uint8_t>(data.begin() + b * n / 8,
                                                                        data.begin() + (b + 1) * n / 8)));
      }
      std::vector<uint8_t> last(n / 8, 0), mask(n / 8, 0);
      // The tail lies between 1 and n. A length that is a multiple of the block gives n, not 0, so
      // its last block counts as whole and gets no padding.
      const uint64_t tail = bits - (blocks - 1) * n;
      for (uint64_t i = 0; i < tail; ++i) {
        const uint64_t bit = (blocks - 1) * n + i;
        // Bits are numbered from the most significant end of each byte: bit 0 is 0x80 and bit 9 is
        // 0x40 of byte 1.
        if (data[bit / 8] & (0x80 >> (bit % 8))) last[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      }
      if (tail < n) {
        // The 1 bit goes directly behind the data: a tail of 1 sets 0x40 in byte 0, and a tail of
        // 8 sets 0x80 in byte 1.
        last[tail / 8] |= static_cast<uint8_t>(0x80 >> (tail % 8));
        mask[0] = 0x01;
      }
      const std::vector<uint8_t> expected =
          Encrypted(context.get(), Xor(Xor(state, last), Encrypted(context.get(), mask)));

      // From the second length on, a MAC value is already present and limits the lengths accepted.
      // The block sizes 128, 256 and 512 are all among those allowed.
      ASSERT_EQ(1, SetU32(context.get(), kKalynaParamMacBits, static_cast<uint32_t>(n)));
      ASSERT_EQ(1, KalynaMac(data.data(), bits, context.get()));
      EXPECT_EQ(BytesToHex(GetMac(context.get(), n / 8)), BytesToHex(expected));
      // Bits after the string do not count.
      if (bits % 8) {
        // Flips just the unused low bits: for 9 bits the mask is 0xFF >> 1 = 0x7F, which leaves
        // the one message bit in byte 1 unchanged.
        data.back() ^= static_cast<uint8_t>(0xFF >> (bits % 8));
        ASSERT_EQ(1, KalynaMac(data.data(), bits, context.get()));
        EXPECT_EQ(BytesToHex(GetMac(context.get(), n / 8)), BytesToHex(expected));
      }
    }
  }
}

TEST(KalynaContext, MacOfOneBitAndOfNothing) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  const uint8_t one = 0x80;
  std::vector<uint8_t> last(32, 0), mask(32, 0);
  // The single message bit is 0x80 and the padding bit behind it is 0x40, together 0xC0.
  last[0] = 0xC0;
  mask[0] = 0x01;
  const std::vector<uint8_t> expected = Encrypted(context.get(), Xor(last, Encrypted(context.get(), mask)));
  ASSERT_EQ(1, KalynaMac(&one, 1, context.get()));
  uint8_t untouched[32] = {};
  EXPECT_EQ(0, KalynaGetParam(context.get(), untouched, kKalynaParamMac));  // a value, but no MAC length yet
  ASSERT_EQ(1, SetU32(context.get(), kKalynaParamMacBits, 256));
  EXPECT_EQ(GetMac(context.get(), 32), expected);
  // Zero bits: refused, and the value present before is gone.
  EXPECT_EQ(0, KalynaMac(&one, 0, context.get()));
  uint8_t mac[32];
  EXPECT_EQ(0, KalynaGetParam(context.get(), mac, kKalynaParamMac));
  // The refusal removes the value but leaves macStarted at 1, so this field does not tell whether
  // a MAC can be read.
  EXPECT_EQ(1u, LoadLe32(Export(context.get()).data() + offsetof(KalynaContext, macStarted)));
}

// The MAC value is one block and zeros behind it, also after a MAC over a
// larger block on the same context.
TEST(KalynaContext, MacValueIsOneBlockAndZeros) {
  KalynaPtr context = MakeKeyed({512, 512}, Counting(64));
  KalynaContext* c = context.get();
  const std::vector<uint8_t> data = Counting(100);
  // 800 bits fill one 512-bit block and part of a second, and leave a 64-byte value in the
  // context.
  ASSERT_EQ(1, KalynaMac(data.data(), 800, c));
  EXPECT_EQ(1, SetU32(c, kKalynaParamMacBits, 384));  // with a value present: 64, 128, 256, 384 or 512 only
  // 320 bits would fit the 512-bit block; it is refused because it is not on the list that applies
  // while a value is present.
  EXPECT_EQ(0, SetU32(c, kKalynaParamMacBits, 320));
  ASSERT_EQ(1, SetU32(c, kKalynaParamBlockBits, 128));
  ASSERT_EQ(1, SetU32(c, kKalynaParamKeyBits, 128));
  ASSERT_EQ(1, KalynaSetParam(c, Counting(16).data(), kKalynaParamKey));
  ASSERT_EQ(1, KalynaMac(data.data(), 800, c));
  const std::vector<uint8_t> image = Export(c);
  const uint8_t* value = image.data() + offsetof(KalynaContext, macValue);
  // The earlier MAC filled all 64 bytes. Bytes 16 to 63 must be cleared when the smaller block's
  // value is stored, or the old MAC would show up in the image.
  EXPECT_EQ(std::vector<uint8_t>(value + 16, value + 64), std::vector<uint8_t>(48, 0));
  ASSERT_EQ(1, SetU32(c, kKalynaParamMacBits, 128));
  EXPECT_EQ(GetMac(c, 16), std::vector<uint8_t>(value, value + 16));
}

TEST(KalynaContext, MacLengths) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  KalynaContext* c = context.get();
  const std::vector<uint8_t> data = Counting(64);
  EXPECT_EQ(0, SetU32(c, kKalynaParamMacBits, 384));  // beyond a 256-bit block
  EXPECT_EQ(0, SetU32(c, kKalynaParamMacBits, 257));
  EXPECT_EQ(1, SetU32(c, kKalynaParamMacBits, 0));
  EXPECT_EQ(1, SetU32(c, kKalynaParamMacBits, 64));
  EXPECT_EQ(1, SetU32(c, kKalynaParamMacBits, 61));  // any length before the first MAC
  ASSERT_EQ(1, KalynaMac(data.data(), 512, c));
  // 61 bits take 8 bytes, of which the last holds 5 MAC bits.
  const std::vector<uint8_t> mac61 = GetMac(c, 8);
  EXPECT_EQ(0, SetU32(c, kKalynaParamMacBits, 61));  // not while a value is present
  EXPECT_EQ(1, SetU32(c, kKalynaParamMacBits, 64));
  const std::vector<uint8_t> mac64 = GetMac(c, 8);
  EXPECT_EQ(0, std::memcmp(mac61.data(), mac64.data(), 7));
  // 61 = 7 * 8 + 5, so the mask 0xF8 keeps the top five bits of byte 7 and the three below them
  // read as zero.
  EXPECT_EQ(mac61[7], mac64[7] & 0xF8);
  // No new MAC is computed from here on. The length cuts only the copy handed out, and the context
  // keeps the whole block, so a longer length can be chosen afterwards and the full value read.
  ASSERT_EQ(1, SetU32(c, kKalynaParamMacBits, 256));
  // The DSTU suite's block protection: E(E(M1) xor M2 xor E(0)).
  const std::vector<uint8_t> m1(data.begin(), data.begin() + 32), m2(data.begin() + 32, data.end());
  const std::vector<uint8_t> expected =
      Encrypted(c, Xor(Xor(Encrypted(c, m1), m2), Encrypted(c, std::vector<uint8_t>(32, 0))));
  EXPECT_EQ(GetMac(c, 32), expected);
}

TEST(KalynaContext, ExpectedMacTravelsWithTheImage) {
  KalynaPtr context = MakeKeyed(kSuite, Counting(32));
  ASSERT_EQ(1, SetU32(context.get(), kKalynaParamMacBits, 20));
  const uint8_t expected[4] = {1, 2, 3, 4};
  ASSERT_EQ(1, KalynaSetParam(context.get(), expected, kKalynaParamMac));
  const std::vector<uint8_t> image = Export(context.get());
  // 20 bits round up to 3 bytes, so the fourth input byte never reaches the context. The third is
  // stored whole, including the four bits beyond the length.
  EXPECT_EQ(0, std::memcmp(image.data() + offsetof(KalynaContext, expectedMac), expected, 3));
  EXPECT_EQ(image[offsetof(KalynaContext, expectedMac) + 3], 0);
  EXPECT_NE(LoadLe32(image.data()) & kKalynaExpectedMac, 0u);
}

TEST(KalynaContext, ImportedContextWorksWhateverItsSlotsHold) {
  std::vector<uint8_t> sBoxes(1024);
  // The standard boxes in reverse order: the first box of this set is S_3. A non-standard set
  // shows that the import brings the tables along and does not fall back on the standard ones.
  for (int i = 0; i < 1024; ++i) sBoxes[i] = StandardSBoxSet[3 - i / 256][i % 256];
  for (KalynaShape shape : kKalynaShapes) {
    SCOPED_TRACE(std::to_string(shape.blockBits) + "/" + std::to_string(shape.keyBits));
    KalynaPtr original = MakeKeyed(shape, Counting(shape.keyBits / 8, 3), sBoxes.data());
    ASSERT_EQ(1, SetU32(original.get(), kKalynaParamMacBits, shape.blockBits));
    // 777 bits end inside a byte and inside a block for all three block sizes, so the value
    // carried over comes from a padded block.
    ASSERT_EQ(1, KalynaMac(sBoxes.data(), 777, original.get()));
    std::vector<uint8_t> image = Export(original.get());
    // Overwrites 16 bytes of the image from the expandKey slot on. The imported context must work
    // all the same, so it cannot take its function pointers from these bytes.
    std::memset(image.data() + offsetof(KalynaContext, expandKey), 0xEB, 16);
    KalynaPtr copy(KalynaNew());
    ASSERT_EQ(1, KalynaSetParam(copy.get(), image.data(), kKalynaParamImage));
    EXPECT_EQ(Export(copy.get()), Export(original.get()));
    const std::vector<uint8_t> plain = Counting(shape.blockBits / 8 * 2, 0x77);
    std::vector<uint8_t> a = plain, b = plain;
    ASSERT_EQ(1, KalynaEncryptEcb(a.data(), 2, original.get()));
    ASSERT_EQ(1, KalynaEncryptEcb(b.data(), 2, copy.get()));
    EXPECT_EQ(a, b);
    ASSERT_EQ(1, KalynaDecryptEcb(b.data(), 2, copy.get()));
    EXPECT_EQ(b, plain);
    // No MAC is computed on the copy; both the value and its length have to arrive with the image.
    EXPECT_EQ(GetMac(copy.get(), shape.blockBits / 8), GetMac(original.get(), shape.blockBits / 8));
  }
}

// An image without the key-size bit is taken but refused; one that would
// make later calls reach beyond the record is not taken at all.
TEST(KalynaContext, ImportRefusals) {
  KalynaPtr original = MakeKeyed(kSuite, Counting(32));
  const std::vector<uint8_t> good = Export(original.get());

  std::vector<uint8_t> noKeySize = good;
  // Just the key-size bit is cleared. The key bit stays set in the image, yet encryption and MAC
  // must still be refused on the target.
  StoreLe32(noKeySize.data(), LoadLe32(good.data()) & ~kKalynaKeySize);
  KalynaPtr target(KalynaNew());
  EXPECT_EQ(0, KalynaSetParam(target.get(), noKeySize.data(), kKalynaParamImage));
  uint8_t block[32] = {};
  EXPECT_EQ(0, KalynaEncryptEcb(block, 1, target.get()));
  EXPECT_EQ(0, KalynaMac(block, 256, target.get()));

  struct Case {
    size_t offset;
    uint32_t value;
  };
  // 513 bits would not fit the 64-byte MAC value, 3 words match no variant, and 16 words are twice
  // the largest block.
  const Case bad[] = {{offsetof(KalynaContext, macBits), 513},
                      {offsetof(KalynaContext, blockWords), 3},
                      {offsetof(KalynaContext, blockWords), 16}};
  for (const Case& c : bad) {
    std::vector<uint8_t> image = good;
    StoreLe32(image.data() + c.offset, c.value);
    KalynaPtr fresh(KalynaNew());
    const std::vector<uint8_t> before = Export(fresh.get());
    EXPECT_EQ(0, KalynaSetParam(fresh.get(), image.data(), kKalynaParamImage)) << c.offset << " " << c.value;
    // The whole exported image is compared, so a partly copied record would be noticed as well as
    // a changed state bit.
    EXPECT_EQ(Export(fresh.get()), before);
  }
  std::vector<uint8_t> wrongPair = good;
  // Two key words are valid on their own, but not with the four block words of this image, as no
  // 256/128 variant exists.
  StoreLe32(wrongPair.data() + offsetof(KalynaContext, keyWords), 2);
  KalynaPtr fresh(KalynaNew());
  EXPECT_EQ(0, KalynaSetParam(fresh.get(), wrongPair.data(), kKalynaParamImage));
  EXPECT_EQ(StateBits(fresh.get()) & kKalynaKeySize, 0u);
}

// The counter is E(IV) plus the start value over the low half of the block.
// The IV is chosen so that E(IV) is a given block X.
TEST(KalynaContext, CounterStartCarriesAcrossTheLowHalf) {
  struct Case {
    KalynaShape shape;
    std::vector<uint64_t> x;
    uint64_t start;
    std::vector<uint64_t> counter;
  };
  const uint64_t ones = ~0ull;
  // Words are listed lowest first, and the carry stops at half the block. For 256 bits, {ones, 4}
  // plus 2 gives {1, 5}. For 128 bits the low half is a single word, so the carry out of ones + 1
  // is dropped and the 5 stays.
  const Case cases[] = {
      {{128, 128}, {ones, 5}, 1, {0, 5}},
      {{128, 256}, {ones - 1, ones}, 3, {1, ones}},
      {{256, 256}, {ones, ones, 9, 0}, 1, {0, 0, 9, 0}},
      {{256, 512}, {ones, 4, 9, 0}, 2, {1, 5, 9, 0}},
      {{512, 512}, {ones, ones, ones, 7, ones, 0, 0, 0}, 1, {0, 0, 0, 8, ones, 0, 0, 0}},
      {{512, 512}, {ones, ones, ones, ones, 6, 0, 0, 0}, 1, {0, 0, 0, 0, 6, 0, 0, 0}},
      {{256, 256}, {12, 0, 0, 0}, 30, {42, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shape.blockBits) + " " + std::to_string(c.start));
    KalynaPtr context = MakeKeyed(c.shape, Counting(c.shape.keyBits / 8, 9));
    std::vector<uint8_t> iv(c.x.size() * 8);
    for (size_t i = 0; i < c.x.size(); ++i) StoreLe64(iv.data() + 8 * i, c.x[i]);
    // Decrypting X yields the IV whose encryption is X, which lets each case dictate the block the
    // start value is added to.
    ASSERT_EQ(1, KalynaDecryptEcb(iv.data(), 1, context.get()));
    ASSERT_EQ(1, KalynaSetParam(context.get(), iv.data(), kKalynaParamIv));
    ASSERT_EQ(1, KalynaSetParam(context.get(), &c.start, kKalynaParamCounterStart));
    const std::vector<uint8_t> image = Export(context.get());
    for (size_t i = 0; i < c.counter.size(); ++i) {
      // The finished counter is stored where the IV was, so the IV itself can no longer be read
      // from the image.
      EXPECT_EQ(LoadLe64(image.data() + offsetof(KalynaContext, iv) + 8 * i), c.counter[i]) << i;
    }
    EXPECT_EQ(LoadLe32(image.data() + offsetof(KalynaContext, counterBits)), c.shape.blockBits);
    EXPECT_EQ(0, KalynaSetParam(context.get(), &c.start, kKalynaParamCounterStart));  // once per key or IV
    ASSERT_EQ(1, KalynaSetParam(context.get(), iv.data(), kKalynaParamIv));
    EXPECT_EQ(1, KalynaSetParam(context.get(), &c.start, kKalynaParamCounterStart));
    // Setting the key again also permits another start, without a new IV in between.
    ASSERT_EQ(1, KalynaSetParam(context.get(), Counting(c.shape.keyBits / 8, 9).data(), kKalynaParamKey));
    EXPECT_EQ(1, KalynaSetParam(context.get(), &c.start, kKalynaParamCounterStart));
  }
}

}  // namespace

// The padding on its own: the partial block's bits, a 1 bit, zeros to the end
// of the block; a whole last block or no destination writes nothing.
TEST(KalynaContext, PadLastBlock) {
  struct Case {
    uint64_t bits;
    uint32_t blockWords;
    const char* padded;  // the destination's block afterwards, "" when untouched
  };
  // The source counts up from 0xE3 = 11100011. One bit plus the padding bit gives 11000000 = c0;
  // with seven bits the padding falls on the last bit, already 1, and the byte stays e3. For 131
  // bits just the third block counts: the top three bits of f3 and the 1 bit make f0. In the
  // 300-bit case the source has wrapped past 0xFF, and the 08 is the padding bit alone.
  const Case cases[] = {
      {1, 2, "c0000000000000000000000000000000"},
      {7, 2, "e3000000000000000000000000000000"},
      {12, 2, "e3e80000000000000000000000000000"},
      {64, 2, "e3e4e5e6e7e8e9ea8000000000000000"},
      {127, 2, "e3e4e5e6e7e8e9eaebecedeeeff0f1f3"},
      {128, 2, ""},
      {131, 2, "f0000000000000000000000000000000"},
      {300, 4, "03040506070800000000000000000000"
               "00000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.blockWords) + " words");
    // Exactly the bytes that hold the bits: a read beyond them is a fault.
    const std::vector<uint8_t> src = Counting((c.bits + 7) / 8, 0xE3);
    // The 0xCC fill shows whether the block was written at all, and the one extra byte catches a
    // write behind it.
    std::vector<uint8_t> dest(8 * c.blockWords + 1, 0xCC);
    KalynaPadLastBlock(dest.data(), src.data(), c.bits, c.blockWords);
    EXPECT_EQ(dest.back(), 0xCC) << "written past the block";
    dest.pop_back();
    // An empty entry in the case table stands for a block that still holds its 0xCC fill.
    const std::string expected = *c.padded ? c.padded : BytesToHex(std::vector<uint8_t>(dest.size(), 0xCC));
    EXPECT_EQ(BytesToHex(dest), expected);

    std::vector<uint8_t> kept = src;
    // With a null destination the call must return without padding the source in place.
    KalynaPadLastBlock(nullptr, kept.data(), c.bits, c.blockWords);
    EXPECT_EQ(kept, src);
  }
}
