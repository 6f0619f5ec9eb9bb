// Random bytes from GetRandom samples: the repeat test below version 10, the
// recorded last sample, the extra sample, empty samples, the reply rules and
// the bound on samples that deliver nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/token_wire_codes.h"
#include "tests/common/reader_mutex_holder.h"
#include "tests/transport/commands/scripted_session_token.h"
#include "transport/shared/shared_blocks.h"
#include "transport/commands/token_random.h"
#include "transport/protocol/token_status.h"

namespace {

using crypto_test::Pattern;
using crypto_test::Reply;
using crypto_test::Request;
using crypto_test::SessionToken;


// One scripted reply. The count is sent as data byte 0 just as given and need not match the bytes:
// {3, kA} announces three bytes although eight follow.
struct Sample {
  uint8_t count;
  std::vector<uint8_t> bytes;  // data bytes 1 on
  uint8_t status = 0;
  uint8_t level = 2;
  bool badMac = false;
};

// The samples differ from their first byte on, so an output shows which of them it was built from.
// kCases copies them during start-up, so they must stay defined above it.
const std::vector<uint8_t> kA = Pattern(8, 0x10);
const std::vector<uint8_t> kB = Pattern(8, 0x40);
const std::vector<uint8_t> kC = Pattern(8, 0x70);
const std::vector<uint8_t> kX = Pattern(8, 0xA0);

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<uint8_t> Head(const std::vector<uint8_t>& bytes, size_t length) {
  return {bytes.begin(), bytes.begin() + static_cast<long>(length)};
}

// One call of ReadRandom with the replies it meets and the state it must leave. The number of
// requests includes samples that are dropped, empty or only recorded, and output is compared only
// when the answer is success.
struct RandomCase {
  const char* name;
  uint8_t version;
  bool sessionOpen;
  std::vector<uint8_t> recorded;  // the connection's last sample before the call
  uint32_t length;
  std::vector<Sample> samples;  // the last one is repeated once they run out
  uint32_t answer;
  size_t requests;
  std::vector<uint8_t> output;
  std::vector<uint8_t> lastSample;  // lastSampleLength is its size
};

// In the row with the empty sample, kA gives 8 of the 12 bytes and is recorded. The empty sample
// sets the recorded length to 0, so the second kA is not taken for a repeat and gives the last 4.
// Version 9 then fetches kB just to record it, which makes four requests. In the refused rows the
// record stays as it was before the call.
const RandomCase kCases[] = {
    {"a length of 0 still records one sample", 10, true, {}, 0, {{8, kA}}, kStatusSuccess, 1, {},
     kA},
    {"below 10 one sample more is fetched and only recorded", 9, true, {}, 16,
     {{8, kA}, {8, kB}, {8, kC}}, kStatusSuccess, 3, Join({kA, kB}), kC},
    {"from 10 on the last needed sample ends it", 10, true, {}, 16, {{8, kA}, {8, kB}},
     kStatusSuccess, 2, Join({kA, kB}), kB},
    {"below 10 a sample repeating the recorded one is dropped", 9, true, kA, 8,
     {{8, kA}, {8, kB}, {8, kC}}, kStatusSuccess, 3, kB, kC},
    {"the repeat test compares only the recorded length", 9, true, Head(kA, 3), 8,
     {{8, Join({Head(kA, 3), Head(kX, 5)})}, {8, kB}, {8, kC}}, kStatusSuccess, 3, kB, kC},
    {"from 10 on a repeated sample is taken and recorded", 10, true, kA, 8, {{8, kA}},
     kStatusSuccess, 1, kA, kA},
    {"an empty sample clears the recorded length, so the next is not tested", 9, true, {}, 12,
     {{8, kA}, {0, kX}, {8, kA}, {8, kB}}, kStatusSuccess, 4, Join({kA, Head(kA, 4)}), kB},
    {"a short sample records its own length", 10, true, {}, 8, {{3, kA}, {8, kB}},
     kStatusSuccess, 2, Join({Head(kA, 3), Head(kB, 5)}), kB},
    {"an unprotected sample is taken outside the session", 10, false, {}, 8, {{8, kA, 0, 0}},
     kStatusSuccess, 1, kA, kA},
    {"an unprotected sample is refused in the session", 10, true, {}, 8, {{8, kA, 0, 0}},
     kStatusCorruptedRequest, 1, {}, {}},
    {"a MAC-only sample is refused in the session", 10, true, {}, 8, {{8, kA, 0, 1}},
     kStatusCorruptedRequest, 1, {}, {}},
    {"the status is answered before the protection", 10, true, {}, 8, {{8, kA, kStatusBusy, 0}},
     kStatusBusy, 1, {}, {}},
    {"a sample that fails verification is refused", 10, true, kB, 8, {{8, kA, 0, 2, true}},
     kStatusCorruptedRequest, 1, {}, kB},
    {"a token that repeats itself for ever is given up", 9, true, kA, 8, {{8, kA}},
     kStatusInternalFailure, kRandomIdleSampleLimit, {}, kA},
    {"a token that sends empty samples for ever is given up", 10, true, {}, 8, {{0, kX}},
     kStatusInternalFailure, kRandomIdleSampleLimit, {}, {}},
};

class RandomSamples : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomSamples, FollowTheSampleRules) {
  for (const RandomCase& test : kCases) {
    SCOPED_TRACE(test.name);
    SessionToken token(GetParam(), test.version, test.sessionOpen);
    TokenConnection* connection = token.connection();
    ASSERT_NE(connection, nullptr);
    // The record is written into the connection directly, as if an earlier call had left it there.
    connection->lastSampleLength = static_cast<uint8_t>(test.recorded.size());
    std::copy(test.recorded.begin(), test.recorded.end(), connection->lastSample);
    token.SetHandler([&](const Request&, size_t index) {
      // The index stops at the last sample, so a single entry is enough to play a token that
      // repeats itself without end.
      const Sample& sample = test.samples[std::min(index, test.samples.size() - 1)];
      Reply reply;
      reply.status = sample.status;
      reply.level = sample.level;
      reply.badMac = sample.badMac;
      reply.data = Join({{sample.count}, sample.bytes});
      return reply;
    });

    // Four bytes more than requested, filled with 0xEE, lie behind the output as a guard. They are
    // checked after failed calls too.
    std::vector<uint8_t> output(test.length + 4, 0xEE);
    EXPECT_EQ(ReadRandom(connection, output.data(), test.length), test.answer);
    ASSERT_EQ(token.requests().size(), test.requests);
    for (const Request& request : token.requests()) {
      EXPECT_EQ(request.command, wire::kGetRandom);
      // Unlike the commands that go out at level 2, GetRandom is sent at level 0, even where the
      // session is open.
      EXPECT_EQ(request.level, 0);
      EXPECT_EQ(request.parameter, 0);
      EXPECT_EQ(request.data, std::vector<uint8_t>(token.payload(), 0));
    }
    if (test.answer == kStatusSuccess) {
      EXPECT_EQ(Head(output, test.length), test.output);
    }
    // Nothing past the requested length is ever written.
    EXPECT_EQ(std::vector<uint8_t>(output.end() - 4, output.end()),
              std::vector<uint8_t>(4, 0xEE));
    // The record's length is compared first and then only that many bytes, since what lies behind
    // them in the 8-byte array has no meaning.
    EXPECT_EQ(connection->lastSampleLength, test.lastSample.size());
    EXPECT_EQ(Head({connection->lastSample, connection->lastSample + 8}, test.lastSample.size()),
              test.lastSample);
    EXPECT_TRUE(ReaderMutexIsFree(token.mutexName()));
  }
}

// A count larger than the data field can follow is taken as what it holds.
TEST_P(RandomSamples, CountIsBoundedByTheDataField) {
  SessionToken token(GetParam(), 10);
  // Data byte 0 is the count, so one byte less than the field is left for the sample: 55 in GOST.
  const size_t carried = token.payload() - 1;
  const std::vector<uint8_t> first = Pattern(carried, 0x21);
  token.SetHandler([&](const Request&, size_t index) {
    Reply reply;
    // The count of 0xFF claims 255 bytes. The first reply is taken for the bytes it can carry, and
    // the missing 5 come from the start of kB in the second.
    reply.data = Join({{0xFF}, index == 0 ? first : kB});
    return reply;
  });
  std::vector<uint8_t> output(carried + 5);
  ASSERT_EQ(ReadRandom(token.connection(), output.data(), static_cast<uint32_t>(output.size())),
            kStatusSuccess);
  EXPECT_EQ(token.requests().size(), 2u);
  EXPECT_EQ(output, Join({first, Head(kB, 5)}));
  // The record keeps at most 8 bytes, however long the sample was.
  EXPECT_EQ(token.connection()->lastSampleLength, 8);
}

TEST_P(RandomSamples, HeldReaderMutexSendsNothing) {
  SessionToken token(GetParam(), 10);
  SetNamedMutexWaitForTesting(1);
  {
    ReaderMutexHolder holder(token.mutexName());
    ASSERT_TRUE(holder.held());
    uint8_t output[8];
    // This busy status means that the mutex was not obtained within the shortened wait; the empty
    // request list below tells it from a busy token.
    EXPECT_EQ(ReadRandom(token.connection(), output, sizeof(output)), kStatusBusy);
  }
  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  EXPECT_TRUE(token.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Suites, RandomSamples,
                         ::testing::Values(crypto_test::kGost, crypto_test::kDstu),
                         [](const auto& info) {
                           return std::string(info.param ? "Dstu" : "Gost");
                         });

}  // namespace
