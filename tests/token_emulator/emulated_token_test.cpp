#include "tools/token-emulator/emulated_token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/common/hex.h"
#include "tests/token_emulator/command_apdu.h"

namespace te = token_emulator;

namespace {

constexpr size_t kGost = 64;
constexpr size_t kDstu = 76;

std::vector<uint8_t> Send(te::EmulatedToken& token, const std::vector<uint8_t>& apdu) {
  return token.Transmit(apdu.data(), apdu.size());
}

te::TokenConfig DstuConfig() {
  te::TokenConfig c;
  c.suite = te::Suite::kDstu;
  c.version = 14;
  return c;
}

class PoweredToken {
 public:
  explicit PoweredToken(const te::TokenConfig& config = {}) : token(config) { token.PowerOn(); }
  te::EmulatedToken token;
};

}  // namespace

TEST(EmulatedTokenFraming, RepliesInTheRequestsBlockSize) {
  struct Case {
    const char* name;
    te::TokenConfig config;
    size_t requestSize;
    size_t responseSize;
  } cases[] = {
      {"GOST token, GOST block", {}, kGost, 65},
      {"DSTU token, DSTU block", DstuConfig(), kDstu, 77},
      {"DSTU token, GOST-size probe", DstuConfig(), kGost, 65},
  };
  for (const Case& c : cases) {
    PoweredToken t(c.config);
    std::vector<uint8_t> r = Send(t.token, CommandApdu(c.requestSize, 0x0D));
    ASSERT_EQ(r.size(), c.responseSize) << c.name;
    EXPECT_EQ(r[kRespCommand], 0x0D) << c.name;
    EXPECT_EQ(r[kRespLevel], 0) << c.name;
    EXPECT_EQ(r[kRespStatus], 0) << c.name;
    EXPECT_EQ(r[r.size() - 2], 0x90) << c.name;
    EXPECT_EQ(r[r.size() - 1], 0x00) << c.name;
    // Data past the record and the whole MAC are zero.
    for (size_t i = kRespData + 16; i < r.size() - 2; ++i) EXPECT_EQ(r[i], 0) << c.name << " byte " << i;
    EXPECT_EQ(t.token.Log().at(0).blockSize, c.requestSize) << c.name;
  }
}

TEST(EmulatedTokenFraming, MalformedApdusGetAnErrorStatusWord) {
  auto with = [](std::vector<uint8_t> apdu, size_t at, uint8_t value) {
    apdu[at] = value;
    return apdu;
  };
  std::vector<uint8_t> gost = CommandApdu(kGost, 0x0D);
  std::vector<uint8_t> truncated(gost.begin(), gost.end() - 1);
  std::vector<uint8_t> longer = gost;
  longer.push_back(0);
  struct Case {
    const char* name;
    bool dstuToken;
    std::vector<uint8_t> apdu;
    const char* statusWord;
  } cases[] = {
      {"empty", false, {}, "6700"},
      {"header only, short", false, {0xFF, 0x14, 0x00, 0x00}, "6700"},
      {"class", false, with(gost, 0, 0x00), "6e00"},
      {"instruction", false, with(gost, 1, 0x15), "6d00"},
      {"P1", false, with(gost, 2, 0x01), "6b00"},
      {"P2", false, with(gost, 3, 0x01), "6b00"},
      {"Lc of no block size", false, with(gost, 4, 0x40), "6700"},
      {"DSTU block to a GOST token", false, CommandApdu(kDstu, 0x0D), "6700"},
      {"Le missing", false, truncated, "6700"},
      {"a byte too many", false, longer, "6700"},
      {"wrong Le", false, with(gost, gost.size() - 1, 0x41), "6c42"},
      {"wrong Le, DSTU", true, with(CommandApdu(kDstu, 0x0D), 80, 0x42), "6c4e"},
  };
  for (const Case& c : cases) {
    PoweredToken t(c.dstuToken ? DstuConfig() : te::TokenConfig{});
    std::vector<uint8_t> r = t.token.Transmit(c.apdu.empty() ? nullptr : c.apdu.data(), c.apdu.size());
    EXPECT_EQ(BytesToHex(r), c.statusWord) << c.name;
    ASSERT_EQ(t.token.Log().size(), 1u) << c.name;
    EXPECT_EQ(t.token.Log()[0].outcome, te::Outcome::kMalformed) << c.name;
    EXPECT_EQ(t.token.CountCommand(0x0D), 0u) << c.name;
  }
}

TEST(EmulatedTokenCommands, GetInfoReportsTheConfiguredRecord) {
  te::TokenConfig c = DstuConfig();
  c.serial = 0x01E24A3B;
  c.version = 15;
  c.infoByte = 0x5A;
  c.spareByte = 0x11;
  c.stateByte = 0x03;
  c.infoWord = 0xCAFEF00D;
  c.flags = 0xF8000006;  // the token's own bits 27-31 are ignored here
  PoweredToken t(c);
  for (size_t size : {kDstu, kGost}) {
    std::vector<uint8_t> r = Send(t.token, CommandApdu(size, 0x0D));
    ASSERT_EQ(r.size(), size + 1);
    EXPECT_EQ(ResponseLe32(r, kRespData + 0), 0x01E24A3Bu);
    EXPECT_EQ(r[kRespData + 4], 0x5A);
    EXPECT_EQ(r[kRespData + 5], 15);
    EXPECT_EQ(r[kRespData + 6], 0x11);
    EXPECT_EQ(r[kRespData + 7], 0x03);
    EXPECT_EQ(ResponseLe32(r, kRespData + 8), 0x08000006u);
    EXPECT_EQ(ResponseLe32(r, kRespData + 12), 0xCAFEF00Du);
  }
}

TEST(EmulatedTokenCommands, FlagsWordCarriesSuiteAndFailedTries) {
  te::TokenConfig gost;
  gost.flags = 0x2;
  te::TokenConfig raw;
  raw.reportedFlags = 0xFFFFFFFF;
  struct Case {
    const char* name;
    te::TokenConfig config;
    uint32_t flags;
  } cases[] = {
      {"GOST", gost, 0x00000002},
      {"DSTU", DstuConfig(), 0x08000000},
      {"reported as configured", raw, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    PoweredToken t(c.config);
    EXPECT_EQ(ResponseLe32(Send(t.token, CommandApdu(kGost, 0x0D)), kRespData + 8), c.flags) << c.name;
    EXPECT_EQ(t.token.ReportedFlags(), c.flags) << c.name;
  }
}

TEST(EmulatedTokenCommands, CommandsNotServedAnswerInvalidRequest) {
  for (uint8_t command : {0x00, 0x06, 0x07, 0x12, 0x23, 0x47, 0x8D, 0xFF}) {
    PoweredToken t;
    std::vector<uint8_t> r = Send(t.token, CommandApdu(kGost, command, 2, 7));
    ASSERT_EQ(r.size(), 65u);
    EXPECT_EQ(r[kRespCommand], command);
    EXPECT_EQ(r[kRespStatus], 20) << int{command};
    EXPECT_EQ(BytesToHex(r.data() + kRespData, 16), std::string(32, '0'));
  }
}

TEST(EmulatedTokenCard, NoReplyWithoutAPoweredCard) {
  te::EmulatedToken token(te::TokenConfig{});
  std::vector<uint8_t> apdu = CommandApdu(kGost, 0x0D);
  EXPECT_TRUE(Send(token, apdu).empty()) << "unpowered";
  EXPECT_EQ(BytesToHex(token.PowerOn()), "3b858131fe4556546f6b31b9");
  EXPECT_EQ(Send(token, apdu).size(), 65u);
  token.PowerOff();
  EXPECT_TRUE(Send(token, apdu).empty()) << "powered off";
  EXPECT_EQ(token.Reset(), te::EmulatedToken::Atr());
  EXPECT_EQ(Send(token, apdu).size(), 65u) << "after reset";

  token.Remove();
  EXPECT_FALSE(token.Present());
  EXPECT_TRUE(token.PowerOn().empty());
  EXPECT_TRUE(token.Reset().empty());
  EXPECT_TRUE(Send(token, apdu).empty()) << "removed";
  token.Insert();
  EXPECT_TRUE(token.Present());
  EXPECT_FALSE(token.Powered()) << "a returned card starts unpowered";
  token.PowerOn();
  EXPECT_EQ(Send(token, apdu).size(), 65u) << "returned";

  std::vector<te::ExchangeRecord> log = token.Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].outcome, te::Outcome::kNoCard);
  EXPECT_EQ(log[3].outcome, te::Outcome::kReplied);
  EXPECT_EQ(token.CountCommand(0x0D), 3u);
}

TEST(EmulatedTokenLog, RecordsEveryExchange) {
  PoweredToken t(DstuConfig());
  Send(t.token, CommandApdu(kGost, 0x0D));
  Send(t.token, CommandApdu(kDstu, 0x47, 2, 0x81));
  std::vector<te::ExchangeRecord> log = t.token.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].blockSize, kGost);
  EXPECT_EQ(log[0].apduLength, 69u);
  EXPECT_EQ(log[0].status, 0);
  EXPECT_EQ(log[0].statusWord, 0x9000);
  EXPECT_EQ(log[1].blockSize, kDstu);
  EXPECT_EQ(log[1].apduLength, 81u);
  EXPECT_EQ(log[1].command, 0x47);
  EXPECT_EQ(log[1].level, 2);
  EXPECT_EQ(log[1].parameter, 0x81);
  EXPECT_EQ(log[1].status, 20);
  EXPECT_EQ(t.token.CountCommand(0x47), 1u);
  t.token.ClearLog();
  EXPECT_TRUE(t.token.Log().empty());
}

// Each fault kind on one GetInfo exchange, against the reply it leaves.
TEST(EmulatedTokenFaults, EachKindChangesTheReplyAsDocumented) {
  std::vector<uint8_t> normal;
  {
    PoweredToken t;
    normal = Send(t.token, CommandApdu(kGost, 0x0D));
  }
  struct Case {
    const char* name;
    te::FaultKind kind;
    uint8_t value;
    // Expected response as the normal one with these changes; size 0 = no reply.
    size_t size;
    size_t changedAt;
    uint8_t changedTo;
    te::Outcome outcome;
    bool nothingDone = false;  // the token answered without running the command
  } cases[] = {
      {"busy state bit", te::FaultKind::kBusyState, 0, 65, kRespData + 7, 0x80, te::Outcome::kReplied},
      {"busy status", te::FaultKind::kBusyStatus, 0, 65, kRespStatus, 24, te::Outcome::kReplied, true},
      {"forced status", te::FaultKind::kForceStatus, 40, 65, kRespStatus, 40, te::Outcome::kReplied},
      {"reply level", te::FaultKind::kReplyLevel, 2, 65, kRespLevel, 2, te::Outcome::kReplied},
      {"wrong MAC", te::FaultKind::kWrongMac, 0, 65, 59, 0x01, te::Outcome::kReplied},
      {"short reply", te::FaultKind::kShortReply, 10, 10, 0, 0x0D, te::Outcome::kReplied},
      {"empty reply", te::FaultKind::kShortReply, 0, 0, 0, 0, te::Outcome::kReplied},
      {"dropped", te::FaultKind::kDropReply, 0, 0, 0, 0, te::Outcome::kDropped},
      {"card removed", te::FaultKind::kRemoveCard, 0, 0, 0, 0, te::Outcome::kNoCard},
      {"session lost", te::FaultKind::kLoseSession, 0, 65, 0, 0x0D, te::Outcome::kReplied},
  };
  for (const Case& c : cases) {
    PoweredToken t;
    t.token.InjectFault({c.kind, te::kAnyCommand, 0, 1, c.value});
    std::vector<uint8_t> apdu = CommandApdu(kGost, 0x0D), r;
    EXPECT_EQ(t.token.Transmit(apdu.data(), apdu.size(), r), c.outcome == te::Outcome::kReplied) << c.name;
    std::vector<uint8_t> expected(normal.begin(), normal.begin() + static_cast<long>(c.size));
    if (c.nothingDone) {
      // The data between the header and the status word are zero.
      ASSERT_GE(expected.size(), kRespData + 2) << c.name;
      std::fill(expected.begin() + kRespData, expected.end() - 2, 0);
    }
    if (c.size > 0) expected[c.changedAt] = c.changedTo;
    EXPECT_EQ(BytesToHex(r), BytesToHex(expected)) << c.name;
    EXPECT_EQ(t.token.Log().back().outcome, c.outcome) << c.name;
    EXPECT_EQ(t.token.Present(), c.kind != te::FaultKind::kRemoveCard) << c.name;
    if (c.kind != te::FaultKind::kRemoveCard) {
      EXPECT_EQ(BytesToHex(Send(t.token, CommandApdu(kGost, 0x0D))), BytesToHex(normal)) << c.name << ": spent";
    }
  }
}

TEST(EmulatedTokenFaults, SkipCountAndCommandSelectTheExchanges) {
  PoweredToken t;
  // Status 24 for the 2nd and 3rd GetInfo; status 99 for the first 0x06 only.
  t.token.InjectFault({te::FaultKind::kBusyStatus, 0x0D, 1, 2, 0});
  t.token.InjectFault({te::FaultKind::kForceStatus, 0x06, 0, 1, 99});
  std::vector<int> statuses;
  for (uint8_t command : {0x0D, 0x06, 0x0D, 0x06, 0x0D, 0x0D}) {
    statuses.push_back(Send(t.token, CommandApdu(kGost, command))[kRespStatus]);
  }
  EXPECT_EQ(statuses, (std::vector<int>{0, 99, 24, 20, 24, 0}));
}

TEST(EmulatedTokenFaults, BusyStateCountsGetInfoRepliesOnly) {
  PoweredToken t;
  t.token.InjectFault({te::FaultKind::kBusyState, te::kAnyCommand, 0, 2, 0});
  Send(t.token, CommandApdu(kGost, 0x05));
  std::vector<int> states;
  for (int i = 0; i < 3; ++i) states.push_back(Send(t.token, CommandApdu(kGost, 0x0D))[kRespData + 7]);
  EXPECT_EQ(states, (std::vector<int>{0x80, 0x80, 0}));
}

TEST(EmulatedTokenFaults, ClearFaultsDropsPendingOnes) {
  PoweredToken t;
  t.token.InjectFault({te::FaultKind::kDropReply, te::kAnyCommand, 0, 5, 0});
  t.token.ClearFaults();
  EXPECT_EQ(Send(t.token, CommandApdu(kGost, 0x0D)).size(), 65u);
}
