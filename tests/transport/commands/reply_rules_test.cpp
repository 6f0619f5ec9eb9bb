// The reply rules of the reads that may run outside the token's session:
// the whole key reads, the ranged parameter reads and the page read, for a
// connection logged in or not, each reply level, a MAC that holds or not and
// a status of 0 or not (then a status-only reply, its data field zero).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/transport/commands/scripted_session_token.h"
#include "transport/commands/key_pair_reads.h"
#include "transport/commands/token_memory.h"
#include "transport/protocol/token_status.h"

namespace {

using crypto_test::kDstu;
using crypto_test::kGost;
using crypto_test::Pattern;
using crypto_test::Reply;
using crypto_test::Request;
using crypto_test::SessionToken;

enum Read { kWhole, kRanged, kPublicPage, kPrivatePage, kVersion1PublicPage };

struct RuleCase {
  Read read;
  bool loggedIn;
  uint8_t level;
  bool badMac;
  uint8_t status;
  TokenStatus expected;
};

const char* ReadName(Read read) {
  switch (read) {
    case kWhole:
      return "whole";
    case kRanged:
      return "ranged";
    case kPublicPage:
      return "public page";
    case kPrivatePage:
      return "private page";
    case kVersion1PublicPage:
      return "version-1 public page";
  }
  return "";
}

constexpr uint8_t kOk = kStatusSuccess;
constexpr uint8_t kAbsent = kStatusKeyAbsent;
constexpr uint8_t kRange = kStatusAddressOutOfRange;

const RuleCase kRules[] = {
    // Whole reads.
    {kWhole, true, 2, false, kOk, kStatusSuccess},
    {kWhole, true, 1, false, kOk, kStatusSuccess},
    {kWhole, true, 0, false, kOk, kStatusCorruptedRequest},
    {kWhole, true, 0, false, kAbsent, kStatusCorruptedRequest},
    {kWhole, true, 2, true, kOk, kStatusCorruptedRequest},
    {kWhole, true, 2, false, kAbsent, kStatusKeyAbsent},
    {kWhole, false, 0, false, kOk, kStatusSuccess},
    {kWhole, false, 0, false, kAbsent, kStatusKeyAbsent},
    {kWhole, false, 2, false, kOk, kStatusSuccess},
    {kWhole, false, 2, false, kAbsent, kStatusKeyAbsent},
    {kWhole, false, 2, true, kOk, kStatusAlreadyAuthenticated},
    {kWhole, false, 1, true, kAbsent, kStatusAlreadyAuthenticated},
    // Ranged reads: a failed verification is always 40.
    {kRanged, true, 2, false, kOk, kStatusSuccess},
    {kRanged, true, 0, false, kOk, kStatusCorruptedRequest},
    {kRanged, true, 2, true, kOk, kStatusCorruptedRequest},
    {kRanged, false, 0, false, kOk, kStatusSuccess},
    {kRanged, false, 2, true, kOk, kStatusCorruptedRequest},
    {kRanged, false, 2, false, kAbsent, kStatusKeyAbsent},
    // A public page is asked for at level 0.
    {kPublicPage, true, 0, false, kOk, kStatusSuccess},
    {kPublicPage, true, 2, false, kOk, kStatusSuccess},
    {kPublicPage, true, 2, true, kOk, kStatusCorruptedRequest},
    {kPublicPage, true, 2, false, kRange, kStatusAddressOutOfRange},
    {kPublicPage, false, 0, false, kOk, kStatusSuccess},
    {kPublicPage, false, 0, false, kRange, kStatusAddressOutOfRange},
    {kPublicPage, false, 2, false, kOk, kStatusAlreadyAuthenticated},
    {kPublicPage, false, 1, false, kOk, kStatusAlreadyAuthenticated},
    // A private page at level 2: a reply below it is 40 whatever its status.
    {kPrivatePage, true, 2, false, kOk, kStatusSuccess},
    {kPrivatePage, true, 1, false, kOk, kStatusCorruptedRequest},
    {kPrivatePage, true, 0, false, kRange, kStatusCorruptedRequest},
    {kPrivatePage, true, 2, true, kOk, kStatusCorruptedRequest},
    {kPrivatePage, true, 2, false, kStatusNotAuthenticated, kStatusNotAuthenticated},
    {kPrivatePage, false, 2, false, kOk, kStatusAlreadyAuthenticated},
    {kPrivatePage, false, 0, false, kOk, kStatusCorruptedRequest},
    // Version 1: public pages too at level 2; outside the session a reply
    // sealed under the all-zero key is accepted.
    {kVersion1PublicPage, false, 2, false, kOk, kStatusSuccess},
    {kVersion1PublicPage, false, 2, false, kRange, kStatusAddressOutOfRange},
    {kVersion1PublicPage, false, 2, true, kOk, kStatusAlreadyAuthenticated},
    {kVersion1PublicPage, false, 0, false, kOk, kStatusCorruptedRequest},
    {kVersion1PublicPage, true, 2, false, kOk, kStatusSuccess},
    {kVersion1PublicPage, true, 2, true, kOk, kStatusCorruptedRequest},
};

TokenStatus RunRead(Read read, TokenConnection* connection, uint8_t* out) {
  switch (read) {
    case kWhole:
      return ReadAgreementPublicKey(connection, out);
    case kRanged:
      return ReadSigningParametersPart(connection, 1, 1, out);
    case kPublicPage:
    case kVersion1PublicPage:
      return ReadPage(connection, 3, out);
    case kPrivatePage:
      return ReadPage(connection, 130, out);
  }
  return kStatusInternalFailure;
}

class ReplyRules : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ReplyRules, EachCaseAnswersAsItsRuleSays) {
  const std::vector<uint8_t> data = Pattern(64, 0x3D);
  for (const RuleCase& c : kRules) {
    SCOPED_TRACE(std::string(ReadName(c.read)) + (c.loggedIn ? " logged in" : " outside") +
                 " level " + std::to_string(c.level) + (c.badMac ? " bad MAC" : "") + " status " +
                 std::to_string(c.status));
    SessionToken token(GetParam(), c.read == kVersion1PublicPage ? 1 : 13, c.loggedIn);
    // Outside the session the connection's key is all zero.
    if (!c.loggedIn) std::memset(token.connection()->sessionKey, 0, kSessionKeySize);
    token.SetHandler([&](const Request&, size_t) {
      Reply reply;
      reply.status = c.status;
      reply.level = c.level;
      reply.badMac = c.badMac;
      if (c.status == kOk) reply.data = data;
      return reply;
    });
    uint8_t out[240] = {};
    EXPECT_EQ(RunRead(c.read, token.connection(), out), c.expected);
    // A whole agreement key takes two chunks; a failure ends the read at once.
    EXPECT_EQ(token.requests().size(), c.read == kWhole && c.expected == kStatusSuccess ? 2u : 1u);
    if (c.expected == kStatusSuccess) {
      const size_t offset = c.read == kRanged ? token.payload() : 0;
      const size_t length = c.read == kWhole ? 64 : c.read == kRanged ? 64 : 32;
      EXPECT_EQ(std::memcmp(out + offset, data.data(), std::min(length, token.payload())), 0);
    }
  }
}

TEST_P(ReplyRules, PageLevelAndIndexAsSent) {
  struct IndexCase {
    uint8_t version;
    uint32_t page;
    uint8_t sent;
    uint8_t level;
  };
  const IndexCase cases[] = {
      {7, 0, 0, 0},     {7, 31, 31, 0},   {7, 32, 32, 2},   {7, 127, 127, 2},
      {8, 127, 127, 0}, {8, 128, 128, 2}, {8, 255, 255, 2}, {1, 0, 64, 2},
      {1, 31, 95, 2},   {1, 127, 191, 2}, {1, 191, 255, 2},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + " page " + std::to_string(c.page));
    SessionToken token(GetParam(), c.version);
    token.SetHandler([](const Request&, size_t) { return Reply{}; });
    uint8_t out[32];
    EXPECT_EQ(ReadPage(token.connection(), c.page, out), kStatusSuccess);
    ASSERT_EQ(token.requests().size(), 1u);
    EXPECT_EQ(token.requests()[0].command, 0x0B);
    EXPECT_EQ(token.requests()[0].parameter, c.sent);
    EXPECT_EQ(token.requests()[0].level, c.level);
    EXPECT_TRUE(std::all_of(token.requests()[0].data.begin(), token.requests()[0].data.end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

TEST_P(ReplyRules, WritesAndErasesCarryTheShiftedIndexAndJudgeTheirReply) {
  const std::vector<uint8_t> page = Pattern(32, 0xC1);
  {
    SessionToken token(GetParam(), 1);
    token.SetHandler([](const Request&, size_t) { return Reply{}; });
    EXPECT_EQ(WritePageCommand(token.connection(), 0, page.data()), kStatusSuccess);
    EXPECT_EQ(EraseSectorCommand(token.connection(), 0), kStatusSuccess);
    ASSERT_EQ(token.requests().size(), 2u);
    const Request& write = token.requests()[0];
    EXPECT_EQ(write.command, 0x46);
    EXPECT_EQ(write.parameter, 64);
    EXPECT_EQ(write.level, 2);
    EXPECT_TRUE(write.macOk);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), write.data.begin()));
    EXPECT_TRUE(
        std::all_of(write.data.begin() + 32, write.data.end(), [](uint8_t b) { return b == 0; }));
    const Request& erase = token.requests()[1];
    EXPECT_EQ(erase.command, 0x20);
    EXPECT_EQ(erase.parameter, 2);
    EXPECT_EQ(erase.level, 2);
    // Indexes whose shifted value does not fit the parameter byte are refused.
    EXPECT_EQ(WritePageCommand(token.connection(), 192, page.data()), kStatusInvalidParameter);
    EXPECT_EQ(EraseSectorCommand(token.connection(), 254), kStatusInvalidParameter);
    EXPECT_EQ(ReadPage(token.connection(), 0xFFFFFFF0u, nullptr), kStatusInvalidParameter);
    EXPECT_EQ(token.requests().size(), 2u);
  }
  struct ReplyCase {
    uint8_t level;
    bool badMac;
    uint8_t status;
    TokenStatus expected;
  };
  const ReplyCase replies[] = {
      {2, false, 0, kStatusSuccess},
      {1, false, 0, kStatusSuccess},
      {2, false, kStatusPageNotErased, kStatusPageNotErased},
      {0, false, 0, kStatusCorruptedRequest},
      {0, false, kStatusPageNotErased, kStatusCorruptedRequest},
      {2, true, 0, kStatusCorruptedRequest},
  };
  for (const ReplyCase& r : replies) {
    SCOPED_TRACE("level " + std::to_string(r.level) + " status " + std::to_string(r.status));
    SessionToken token(GetParam(), 13);
    token.SetHandler([&](const Request&, size_t) {
      Reply reply;
      reply.level = r.level;
      reply.badMac = r.badMac;
      reply.status = r.status;
      return reply;
    });
    EXPECT_EQ(WritePageCommand(token.connection(), 5, page.data()), r.expected);
    EXPECT_EQ(EraseSectorCommand(token.connection(), 1), r.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, ReplyRules, ::testing::Values(kGost, kDstu),
                         [](const auto& info) { return info.param == kDstu ? "Dstu" : "Gost"; });

}  // namespace
