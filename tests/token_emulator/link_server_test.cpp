#include "tools/token-emulator/link_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/hex.h"
#include "tests/token_emulator/command_apdu.h"
#include "tools/token-emulator/reader_link.h"

namespace te = token_emulator;

namespace {

std::string Answer(te::EmulatedToken& token, std::vector<uint8_t> request) {
  return BytesToHex(te::AnswerLinkRequest(token, request));
}

std::vector<uint8_t> Transmit(std::vector<uint8_t> apdu) {
  apdu.insert(apdu.begin(), te::kLinkTransmit);
  return apdu;
}

}  // namespace

TEST(LinkServer, AnswersEachMessage) {
  te::EmulatedToken token(te::TokenConfig{});
  EXPECT_EQ(Answer(token, {'A'}), "01");
  EXPECT_EQ(Answer(token, Transmit(CommandApdu(64, 0x0D))), "00") << "unpowered: no reply";
  EXPECT_EQ(Answer(token, {'P'}), "3b858131fe4556546f6b31b9");
  std::string reply = Answer(token, Transmit(CommandApdu(64, 0x0D)));
  EXPECT_EQ(reply.size(), 2 * 66u);
  EXPECT_EQ(reply.substr(0, 16), "010d0000a1860100") << "replied, GetInfo, level 0, status 0, serial";
  EXPECT_EQ(Answer(token, {'C', 0x0D}), "00000001");
  EXPECT_EQ(Answer(token, {'R'}), "3b858131fe4556546f6b31b9");
  EXPECT_EQ(Answer(token, {'O'}), "");
  EXPECT_FALSE(token.Powered());
  EXPECT_EQ(Answer(token, {'X'}), "");
  EXPECT_EQ(Answer(token, {'A'}), "00");
  EXPECT_EQ(Answer(token, {'P'}), "") << "no card, no ATR";
  EXPECT_EQ(Answer(token, {'I'}), "");
  EXPECT_EQ(Answer(token, {'A'}), "01");
}

TEST(LinkServer, TellsACutReplyFromNone) {
  te::EmulatedToken token(te::TokenConfig{});
  token.PowerOn();
  // kind, any command, code, skip, count, value
  EXPECT_EQ(Answer(token, {'F', static_cast<uint8_t>(te::FaultKind::kShortReply), 1, 0, 0, 1, 0}), "01");
  EXPECT_EQ(Answer(token, Transmit(CommandApdu(64, 0x0D))), "01") << "replied with nothing";
  EXPECT_EQ(Answer(token, {'F', static_cast<uint8_t>(te::FaultKind::kDropReply), 0, 0x0D, 0, 1, 0}), "01");
  EXPECT_EQ(Answer(token, Transmit(CommandApdu(64, 0x0D))), "00") << "no reply";
  EXPECT_EQ(Answer(token, Transmit({0xFF})), "016700") << "a malformed APDU is answered";
}

TEST(LinkServer, SetsTheClock) {
  te::EmulatedToken token(te::TokenConfig{});
  EXPECT_EQ(Answer(token, {'K', 0x12, 0x34, 0x56, 0x78}), "");
  EXPECT_EQ(token.Clock(), 0x12345678u);
  EXPECT_EQ(Answer(token, {'K', 1, 2, 3}), "");
  EXPECT_EQ(token.Clock(), 0x12345678u) << "a short time is ignored";
}

TEST(LinkServer, MalformedRequestsGetEmptyReplies) {
  te::EmulatedToken token(te::TokenConfig{});
  const std::vector<uint8_t> cases[] = {
      {}, {'A', 0}, {'P', 0}, {'C'}, {'C', 1, 2}, {'Z'}, {'X', 1},
  };
  for (const auto& request : cases) EXPECT_EQ(Answer(token, request), "") << BytesToHex(request);
  EXPECT_TRUE(token.Present()) << "a remove with a body is not a remove";
  EXPECT_EQ(Answer(token, {'F', 9, 1, 0, 0, 1, 0}), "00") << "unknown fault kind";
  EXPECT_EQ(Answer(token, {'F', 0, 1, 0, 0, 1}), "00") << "short fault request";
}
