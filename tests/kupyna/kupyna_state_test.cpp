// The context's state rules: what each call requires, what a refusal leaves
// (nothing changed, byte for byte) and how a finished hash behaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/kalyna/gf_tables.h"
#include "crypto/kupyna/kupyna_context.h"
#include "tests/kupyna/kupyna_fixture.h"

namespace {

// A byte copy of a context, to show that a refused call changed nothing.
std::vector<uint8_t> Snapshot(const KupynaContext* context) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(context);
  return std::vector<uint8_t>(bytes, bytes + sizeof(KupynaContext));
}

// Every call that needs a started, unfinished hash, or a finished one.
void ExpectAbsorbingRefused(KupynaContext* context) {
  const std::vector<uint8_t> before = Snapshot(context);
  const uint8_t byte = 0xA5;
  EXPECT_EQ(KupynaUpdate(&byte, 8, 0, context), 0);
  EXPECT_EQ(KupynaUpdate(&byte, 0, 0, context), 0);
  EXPECT_EQ(KupynaSetParam(context, nullptr, kKupynaParamPadOnly), 0);
  EXPECT_EQ(KupynaFinal(context), 0);
  EXPECT_EQ(Snapshot(context), before);
}

TEST(KupynaState, NewContextHashesNothingUntilStarted) {
  KupynaPtr context(KupynaNew());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->statusBits, kKupynaHasTables);
  ExpectAbsorbingRefused(context.get());
  uint8_t out[64] = {};
  EXPECT_EQ(KupynaGetParam(context.get(), out, kKupynaParamHashBits), 0);
  EXPECT_EQ(KupynaGetParam(context.get(), out, kKupynaParamValue), 0);
}

TEST(KupynaState, HashSizeRule) {
  struct Case {
    uint32_t hashBits;
    bool accepted;
    uint32_t columns;
  };
  const Case cases[] = {{0, true, 8},      {8, true, 8},      {256, true, 8},
                        {264, true, 16},   {512, true, 16},   {4, false, 0},
                        {255, false, 0},   {513, false, 0},   {520, false, 0},
                        {0xFFFFFFF8u, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hashBits);
    // A hash under way with bits buffered, so that a restart would show.
    KupynaPtr context = StartedContext(384);
    const Bits some = RandomBits(300, 1);
    ASSERT_EQ(UpdateBits(context.get(), some), 1);
    const std::vector<uint8_t> before = Snapshot(context.get());
    ASSERT_EQ(SetHashBits(context.get(), c.hashBits), c.accepted ? 1 : 0);
    uint32_t hashBits = 0;
    ASSERT_EQ(KupynaGetParam(context.get(), &hashBits, kKupynaParamHashBits), 1);
    if (!c.accepted) {
      EXPECT_EQ(Snapshot(context.get()), before);
      EXPECT_EQ(hashBits, 384u);
      continue;
    }
    EXPECT_EQ(hashBits, c.hashBits);
    EXPECT_EQ(context->columns, c.columns);
    EXPECT_EQ(context->bufferedBits, 0u);
    // The restart forgot what was absorbed before.
    EXPECT_EQ(FinalValue(context.get()), ModelHash(StandardSBoxSet, c.hashBits, Bits()));
  }
}

TEST(KupynaState, UnknownCodesAreRefused) {
  KupynaPtr context = StartedContext(256);
  const std::vector<uint8_t> before = Snapshot(context.get());
  uint8_t buffer[1024] = {};
  for (uint32_t code : {0u, 3u, 5u, 6u, 1000u}) {
    EXPECT_EQ(KupynaSetParam(context.get(), buffer, code), 0) << code;
  }
  for (uint32_t code : {0u, 1u, 4u, 5u, 1000u}) {
    EXPECT_EQ(KupynaGetParam(context.get(), buffer, code), 0) << code;
  }
  EXPECT_EQ(Snapshot(context.get()), before);
}

// Every code that reads or writes a value refuses none, the context left as
// it was; padding takes no value.
TEST(KupynaState, NoValueIsRefused) {
  KupynaPtr context = StartedContext(256);
  const std::vector<uint8_t> before = Snapshot(context.get());
  for (uint32_t code : {uint32_t{kKupynaParamSBoxes}, uint32_t{kKupynaParamHashBits}}) {
    EXPECT_EQ(KupynaSetParam(context.get(), nullptr, code), 0) << code;
  }
  for (uint32_t code : {uint32_t{kKupynaParamHashBits}, uint32_t{kKupynaParamValue}}) {
    EXPECT_EQ(KupynaGetParam(context.get(), nullptr, code), 0) << code;
  }
  EXPECT_EQ(Snapshot(context.get()), before);
  EXPECT_EQ(KupynaSetParam(context.get(), nullptr, kKupynaParamPadOnly), 1);
  ASSERT_EQ(KupynaFinal(context.get()), 1);
  EXPECT_EQ(KupynaGetParam(context.get(), nullptr, kKupynaParamValue), 0);
}

TEST(KupynaState, EmptyHashSizeGivesAnEmptyValue) {
  KupynaPtr context = StartedContext(0);
  const Bits message = RandomBits(100, 2);
  ASSERT_EQ(UpdateBits(context.get(), message), 1);
  ASSERT_EQ(KupynaFinal(context.get()), 1);
  uint8_t out[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(KupynaGetParam(context.get(), out, kKupynaParamValue), 1);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[3], 0x44);
}

TEST(KupynaState, FinishedHashKeepsItsValueUntilRestarted) {
  const Bits first = RandomBits(1000, 3);
  const Bits second = RandomBits(77, 4);
  KupynaPtr context = StartedContext(512);
  ASSERT_EQ(UpdateBits(context.get(), first), 1);
  uint8_t early[64];
  EXPECT_EQ(KupynaGetParam(context.get(), early, kKupynaParamValue), 0);
  const std::vector<uint8_t> value = FinalValue(context.get());
  EXPECT_EQ(value, ModelHash(StandardSBoxSet, 512, first));

  ExpectAbsorbingRefused(context.get());
  // Code 1 is taken even now and touches neither the status nor the value.
  ASSERT_EQ(KupynaSetParam(context.get(), StandardSBoxSet, kKupynaParamSBoxes), 1);
  std::vector<uint8_t> again(64);
  EXPECT_EQ(KupynaGetParam(context.get(), again.data(), kKupynaParamValue), 1);
  EXPECT_EQ(again, value);

  ASSERT_EQ(SetHashBits(context.get(), 256), 1);
  EXPECT_EQ(KupynaGetParam(context.get(), again.data(), kKupynaParamValue), 0);
  ASSERT_EQ(UpdateBits(context.get(), second), 1);
  EXPECT_EQ(FinalValue(context.get()), HashBits(256, second));
}

TEST(KupynaState, ZeroLengthUpdateChangesNothing) {
  for (uint64_t buffered : {0u, 5u, 512u}) {
    KupynaPtr context = StartedContext(256);
    ASSERT_EQ(UpdateBits(context.get(), RandomBits(buffered, 5)), 1);
    const std::vector<uint8_t> before = Snapshot(context.get());
    EXPECT_EQ(KupynaUpdate(nullptr, 0, 0, context.get()), 1);
    EXPECT_EQ(Snapshot(context.get()), before);
  }
}

// totalBits may reach (2^32 + 1) * 2^64 - 1 bits and no more. The counters are
// set by hand: no test could feed that much.
TEST(KupynaState, UpdatePastTheLengthLimitIsRefusedWhole) {
  KupynaPtr context = StartedContext(256);
  const uint32_t nearLimit[4] = {0xFFFFFFF8u, 0xFFFFFFFFu, 0, 1};  // (2^32 + 1) * 2^64 - 8
  std::memcpy(context->totalBits, nearLimit, sizeof(nearLimit));
  const std::vector<uint8_t> before = Snapshot(context.get());
  const uint8_t byte = 0xFF;
  EXPECT_EQ(KupynaUpdate(&byte, 8, 0, context.get()), 0);
  EXPECT_EQ(KupynaUpdate(&byte, 0, 1, context.get()), 0);
  EXPECT_EQ(Snapshot(context.get()), before);

  EXPECT_EQ(KupynaUpdate(&byte, 7, 0, context.get()), 1);
  const uint32_t atLimit[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1};
  EXPECT_EQ(std::memcmp(context->totalBits, atLimit, sizeof(atLimit)), 0);
  EXPECT_EQ(context->messageBits[0], 7u);
}

// The length field is 96 bits: bit 64 of the count enters it, bit 96 does not.
TEST(KupynaState, LengthFieldHoldsNinetySixBits) {
  auto valueWithTotal = [](const uint32_t total[4]) {
    KupynaPtr context = StartedContext(256);
    std::memcpy(context->totalBits, total, sizeof(context->totalBits));
    return FinalValue(context.get());
  };
  const uint32_t none[4] = {0, 0, 0, 0};
  const uint32_t bit64[4] = {0, 0, 1, 0};
  const uint32_t bit96[4] = {0, 0, 0, 1};
  EXPECT_NE(valueWithTotal(bit64), valueWithTotal(none));
  EXPECT_EQ(valueWithTotal(bit96), valueWithTotal(none));
}

}  // namespace
