// Emulated tokens behind a real, private pcscd, reached through the plug-in's
// PC/SC seam bound to the system's pcsc-lite.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/pcsc.h"
#include "tests/common/harness_test.h"
#include "tests/token_emulator/command_apdu.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/reader_link.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCardChangeBound = std::chrono::seconds(5);
constexpr uint32_t kDstuFlag = 0x08000000;

std::vector<std::string> ListReaders(uint32_t context) {
  char names[2048];
  uint32_t length = sizeof names;
  if (Pcsc().listReaders(context, kPcscAllReaders, names, &length) != kPcscSuccess) return {};
  std::vector<std::string> readers;
  for (uint32_t at = 0; at < length && names[at] != '\0';) {
    readers.emplace_back(names + at);
    at += static_cast<uint32_t>(readers.back().size()) + 1;
  }
  return readers;
}

struct Exchange {
  PcscResult result;
  std::vector<uint8_t> response;
};

Exchange Transmit(uint32_t card, const std::vector<uint8_t>& apdu) {
  uint8_t buffer[256];
  uint32_t length = sizeof buffer;
  PcscResult result = Pcsc().transmit(card, apdu.data(), static_cast<uint32_t>(apdu.size()), buffer, &length);
  return {result, result == kPcscSuccess ? std::vector<uint8_t>(buffer, buffer + length) : std::vector<uint8_t>{}};
}

// False once the process has ended, also while it waits to be reaped.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class E2ePcsc : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Pcsc().establishContext(kPcscScopeUser, &context_), kPcscSuccess);
    readers_ = ListReaders(context_);
    ASSERT_EQ(readers_.size(), 3u);
  }
  void TearDown() override {
    for (uint32_t card : cards_) Pcsc().disconnect(card, kPcscLeaveCard);
    if (context_ != 0) Pcsc().releaseContext(context_);
  }

  PcscResult Connect(size_t reader, uint32_t* card) {
    uint32_t protocol = 0;
    PcscResult result =
        Pcsc().connect(context_, readers_.at(reader).c_str(), kPcscShareShared, kPcscProtocolT1, card, &protocol);
    if (result == kPcscSuccess) {
      cards_.push_back(*card);
      EXPECT_EQ(protocol, kPcscProtocolT1);
    }
    return result;
  }

  // Connects until the answer is (or is not) `wanted`, within the bound.
  bool AwaitConnect(size_t reader, bool success, uint32_t* card) {
    for (auto end = Clock::now() + kCardChangeBound; Clock::now() < end;) {
      if ((Connect(reader, card) == kPcscSuccess) == success) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static bool Link(int token, uint8_t message, const std::vector<uint8_t>& body, std::vector<uint8_t>& reply) {
    token_emulator::LinkClient link(harness_->TokenSocket(token));
    return link.Call(message, body, reply);
  }

  uint32_t context_ = 0;
  std::vector<std::string> readers_;
  std::vector<uint32_t> cards_;
};

}  // namespace

TEST_F(E2ePcsc, ListsTheReadersInConfigurationOrder) {
  EXPECT_EQ(readers_[0].rfind("ZVT V.Tok Nerit-1C 1 ", 0), 0u) << readers_[0];
  EXPECT_EQ(readers_[1].rfind("Other Vendor Reader ", 0), 0u) << readers_[1];
  EXPECT_EQ(readers_[2].rfind("ZVT V.Tok Nerit-1C 2 ", 0), 0u) << readers_[2];
}

TEST_F(E2ePcsc, GetInfoReachesEachToken) {
  struct Case {
    const char* name;
    size_t reader;
    int token;
    size_t blockSize;
    uint32_t serial;
    uint8_t version;
    uint32_t flags;
  } cases[] = {
      {"GOST token", 0, 1, 64, 100001, 13, 0},
      {"DSTU token", 2, 2, 76, 200002, 14, kDstuFlag},
      {"DSTU token, GOST-size probe", 2, 2, 64, 200002, 14, kDstuFlag},
  };
  for (const Case& c : cases) {
    uint32_t card = 0;
    ASSERT_EQ(Connect(c.reader, &card), kPcscSuccess) << c.name;
    Exchange e = Transmit(card, CommandApdu(c.blockSize, 0x0D));
    ASSERT_EQ(e.result, kPcscSuccess) << c.name;
    ASSERT_EQ(e.response.size(), c.blockSize + 1) << c.name;
    EXPECT_EQ(e.response[kRespStatus], 0) << c.name;
    EXPECT_EQ(ResponseLe32(e.response, kRespData), c.serial) << c.name;
    EXPECT_EQ(e.response[kRespData + 5], c.version) << c.name;
    EXPECT_EQ(ResponseLe32(e.response, kRespData + 8), c.flags) << c.name;
    EXPECT_EQ(e.response[c.blockSize - 1], 0x90) << c.name;
    EXPECT_EQ(e.response[c.blockSize], 0x00) << c.name;
  }
  EXPECT_EQ(harness_->CountAtToken(1, 0x0D), 1u) << "pcscd adds no exchanges of its own";
  EXPECT_EQ(harness_->CountAtToken(2, 0x0D), 2u);
}

TEST_F(E2ePcsc, PcscdAnswersTheReaderNameItself) {
  uint32_t card = 0;
  ASSERT_EQ(Connect(2, &card), kPcscSuccess);
  uint8_t name[264] = {};  // pcsc-lite refuses buffers above 264 bytes
  uint32_t length = sizeof name - 1;
  ASSERT_EQ(Pcsc().getAttrib(card, kPcscAttrDeviceSystemName, name, &length), kPcscSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name)), readers_[2]);
}

TEST_F(E2ePcsc, ExchangeFailsWhileTheTokenIsOutAndWorksWhenItIsBack) {
  uint32_t card = 0;
  ASSERT_EQ(Connect(0, &card), kPcscSuccess);
  ASSERT_EQ(Transmit(card, CommandApdu(64, 0x0D)).result, kPcscSuccess);

  ASSERT_TRUE(harness_->Run("remove", "1"));
  EXPECT_NE(Transmit(card, CommandApdu(64, 0x0D)).result, kPcscSuccess);
  uint32_t none = 0;
  ASSERT_TRUE(AwaitConnect(0, false, &none)) << "pcscd never saw the card go";
  EXPECT_EQ(Connect(0, &none), kPcscNoSmartcard);

  ASSERT_TRUE(harness_->Run("insert", "1"));
  uint32_t again = 0;
  ASSERT_TRUE(AwaitConnect(0, true, &again)) << "pcscd never saw the card come back";
  Exchange e = Transmit(again, CommandApdu(64, 0x0D));
  ASSERT_EQ(e.result, kPcscSuccess);
  EXPECT_EQ(ResponseLe32(e.response, kRespData), 100001u);
  EXPECT_NE(Transmit(card, CommandApdu(64, 0x0D)).result, kPcscSuccess) << "the old handle stays dead";
}

// What the reader driver makes of replies the token cuts or never sends.
TEST_F(E2ePcsc, CutAndMissingRepliesCrossPcscdAsTheyAre) {
  struct Case {
    const char* name;
    token_emulator::FaultKind kind;
    uint8_t value;
    bool transmitted;
    size_t length;
  } cases[] = {
      {"dropped", token_emulator::FaultKind::kDropReply, 0, false, 0},
      {"cut to nothing", token_emulator::FaultKind::kShortReply, 0, true, 0},
      {"cut to 10 bytes", token_emulator::FaultKind::kShortReply, 10, true, 10},
      {"busy", token_emulator::FaultKind::kBusyStatus, 0, true, 65},
  };
  uint32_t card = 0;
  ASSERT_EQ(Connect(0, &card), kPcscSuccess);
  for (const Case& c : cases) {
    std::vector<uint8_t> reply;
    ASSERT_TRUE(Link(1, token_emulator::kLinkFault, {static_cast<uint8_t>(c.kind), 1, 0, 0, 1, c.value}, reply));
    ASSERT_EQ(reply, std::vector<uint8_t>{1});
    Exchange e = Transmit(card, CommandApdu(64, 0x0D));
    EXPECT_EQ(e.result == kPcscSuccess, c.transmitted) << c.name << ": " << std::hex << e.result;
    EXPECT_EQ(e.response.size(), c.length) << c.name;
    // The next exchange is whole again, on the same handle.
    uint32_t next = card;
    if (!c.transmitted) {
      Pcsc().disconnect(card, kPcscLeaveCard);
      cards_.clear();
      ASSERT_TRUE(AwaitConnect(0, true, &next)) << c.name;
      card = next;
    }
    EXPECT_EQ(Transmit(card, CommandApdu(64, 0x0D)).response.size(), 65u) << c.name;
  }
}

// A harness whose owner dies stops by itself.
TEST(E2ePcscHarness, StopsWhenItsOwnerEnds) {
  // The owner is a child that waits for a byte on a pipe.
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    close(pipeFds[1]);
    char byte;
    ssize_t ignored = read(pipeFds[0], &byte, 1);
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[0]);
  char pattern[] = "/tmp/vtok-owner-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::string start = std::string(VX_PCSC_HARNESS " start ") + dir + " --bin " VX_BUILD_ROOT " --owner " +
                      std::to_string(owner) + " --token 300003:gost:13 > /dev/null";
  bool started = std::system(start.c_str()) == 0;
  pid_t pids[2] = {0, 0};
  std::ifstream(dir + "/pcscd.pid") >> pids[0];
  std::ifstream(dir + "/emulator.pid") >> pids[1];

  close(pipeFds[1]);  // the owner ends
  waitpid(owner, nullptr, 0);
  bool gone = false;
  for (auto end = Clock::now() + std::chrono::seconds(10); started && !gone && Clock::now() < end;) {
    gone = !Running(pids[0]) && !Running(pids[1]);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::system((VX_PCSC_HARNESS " stop " + dir).c_str());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(started);
  ASSERT_GT(pids[0], 0);
  ASSERT_GT(pids[1], 0);
  EXPECT_TRUE(gone);
}
