// The host's curve records in and out of the token's parameter block.
#include <gtest/gtest.h>

#include <cstring>

#include "common/byte_order.h"
#include "plugin/hardware/parameter_block_packing.h"
#include "tests/plugin/hardware/hardware_fixture.h"

namespace {

// The two host records that together make one parameter block, kept side by side so that a test
// can overwrite or copy both at once.
struct Records {
  CurveParameters curve;
  CurveBasePoint point;
};

Records Standard257() {
  Records r;
  uint32_t index = 0;
  EXPECT_TRUE(hardware_test::StandardCurveOfDegree(257, &index, &r.curve, &r.point));
  // Every word set, so a word that is dropped or moved shows.
  for (uint32_t i = 0; i < VX_CURVE_WORDS; ++i) {
    // The three arrays follow different patterns, so a swap between arrays shows as well as a
    // shift within one. Word 1, for example, is 0x02040608 in b, 0x11223345 in n and 0xA0B0C0D1 in
    // p.
    r.curve.b[i] = 0x01020304u * (i + 1);
    r.point.n[i] = 0x11223344u ^ i;
    r.point.p[i] = 0xA0B0C0D0u + i;
  }
  // Cofactor and a get different values, since they are neighbours on the wire and an exchange of
  // the two would otherwise pass.
  r.curve.cofactor = 4;
  r.curve.a = 1;
  return r;
}

TEST(ParameterBlock, PacksAtTheWireOffsets) {
  const Records r = Standard257();
  uint8_t wire[kParameterBlockSize];
  EncodeParameterBlock(PackParameterBlock(&r.curve, &r.point), wire);
  // Six 32-bit little-endian words fill bytes 0 to 23. Three arrays of 18 words, 72 bytes each,
  // follow at 24, 96 and 168 and end at 240.
  EXPECT_EQ(LoadLe32(wire + 0), 257u);
  EXPECT_EQ(LoadLe32(wire + 4), r.curve.k1);
  EXPECT_EQ(LoadLe32(wire + 8), r.curve.k2);
  EXPECT_EQ(LoadLe32(wire + 12), r.curve.k3);
  EXPECT_EQ(LoadLe32(wire + 16), 1u);
  EXPECT_EQ(LoadLe32(wire + 20), 4u);
  for (uint32_t i = 0; i < 18; ++i) {
    EXPECT_EQ(LoadLe32(wire + 24 + 4 * i), r.curve.b[i]) << i;
    EXPECT_EQ(LoadLe32(wire + 96 + 4 * i), r.point.n[i]) << i;
    EXPECT_EQ(LoadLe32(wire + 168 + 4 * i), r.point.p[i]) << i;
  }
  // A missing record leaves its fields zero.
  EncodeParameterBlock(PackParameterBlock(nullptr, &r.point), wire);
  // Bytes 0 to 95 come from the curve record and the rest from the point record, so 96 is the
  // border in both checks.
  for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(wire[i], 0) << i;
  EncodeParameterBlock(PackParameterBlock(&r.curve, nullptr), wire);
  for (uint32_t i = 96; i < kParameterBlockSize; ++i) EXPECT_EQ(wire[i], 0) << i;
}

TEST(ParameterBlock, UnpacksWithTheTailsAndBitCountZero) {
  const Records r = Standard257();
  const ParameterBlock block = PackParameterBlock(&r.curve, &r.point);
  Records out;
  // Filled with a pattern so that a zero found below was written by the unpacking and not left
  // over.
  std::memset(&out, 0xA5, sizeof out);
  UnpackParameterBlock(block, &out.curve, &out.point);
  EXPECT_EQ(out.curve.b[18], 0u);
  EXPECT_EQ(out.point.n[18], 0u);
  EXPECT_EQ(out.point.p[18], 0u);
  EXPECT_EQ(out.point.nBits, 0u);
  // 72 bytes are the 18 words that travel; word 18 of the source is nonzero and would not match.
  EXPECT_EQ(std::memcmp(out.curve.b, r.curve.b, 72), 0);
  EXPECT_EQ(std::memcmp(out.point.n, r.point.n, 72), 0);
  EXPECT_EQ(std::memcmp(out.point.p, r.point.p, 72), 0);
  EXPECT_EQ(out.curve.m, r.curve.m);
  EXPECT_EQ(out.curve.cofactor, r.curve.cofactor);
  // And back: the same block.
  const ParameterBlock again = PackParameterBlock(&out.curve, &out.point);
  EXPECT_EQ(std::memcmp(&again, &block, sizeof block), 0);
  EXPECT_TRUE(ParameterBlockEquals(&out.curve, &out.point, block));
}

TEST(ParameterBlock, EqualsComparesEveryPackedByteAndOnlyThose) {
  const Records r = Standard257();
  const ParameterBlock block = PackParameterBlock(&r.curve, &r.point);
  // A null record is left out of the comparison, so with both null there is nothing to differ.
  EXPECT_TRUE(ParameterBlockEquals(nullptr, nullptr, block));
  uint8_t wire[kParameterBlockSize];
  EncodeParameterBlock(block, wire);
  for (uint32_t i = 0; i < kParameterBlockSize; ++i) {
    uint8_t changed[kParameterBlockSize];
    std::memcpy(changed, wire, sizeof changed);
    // One flipped bit per round, moved through the whole block, shows that no byte is skipped.
    changed[i] ^= 0x10;
    const ParameterBlock other = DecodeParameterBlock(changed);
    EXPECT_FALSE(ParameterBlockEquals(&r.curve, &r.point, other)) << i;
    // Without the point record a change counts up to byte 95 and goes unseen from 96 on. The next
    // line is the mirror case, without the curve record.
    EXPECT_EQ(ParameterBlockEquals(&r.curve, nullptr, other), i >= 96) << i;
    EXPECT_EQ(ParameterBlockEquals(nullptr, &r.point, other), i < 96) << i;
  }
  // The records' last words are not in the block.
  Records tail = r;
  tail.curve.b[18] ^= 1;
  tail.point.n[18] ^= 1;
  tail.point.nBits = 999;
  EXPECT_TRUE(ParameterBlockEquals(&tail.curve, &tail.point, block));
}

}  // namespace
