// The memory commands as the host meets them: the layout and its version-1
// shifts, who may read and write which page, and what the token keeps.
#include "tools/token-emulator/token_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/token_emulator/sealed_exchange.h"
#include "tools/token-emulator/emulated_token.h"

namespace te = token_emulator;
using sealed_exchange::Call;
using sealed_exchange::Key;
using sealed_exchange::kZeroKey;

namespace {

constexpr size_t kGost = 64;
const Key kSession(32, 0xA5);

class MemoryToken {
 public:
  explicit MemoryToken(uint8_t version, bool session = true, std::string stateFile = {}) : token(Config(version, stateFile)) {
    token.PowerOn();
    if (session) token.OpenSession(kSession.data());
    key = session ? kSession : kZeroKey;
  }
  static te::TokenConfig Config(uint8_t version, const std::string& stateFile) {
    te::TokenConfig c;
    c.version = version;
    c.stateFile = stateFile;
    return c;
  }
  sealed_exchange::Result Read(uint8_t sent, uint8_t level = 2) {
    return Call(token, kGost, te::kCmdReadPage, level, sent, {}, key);
  }
  sealed_exchange::Result Write(uint8_t sent, const std::vector<uint8_t>& page) {
    return Call(token, kGost, te::kCmdWritePage, 2, sent, page, key);
  }
  sealed_exchange::Result Erase(uint8_t sent) { return Call(token, kGost, te::kCmdEraseSector, 2, sent, {}, key); }

  te::EmulatedToken token;
  Key key;
};

std::vector<uint8_t> Page(uint8_t fill) { return std::vector<uint8_t>(32, fill); }

std::vector<uint8_t> PageOf(const sealed_exchange::Result& r) { return {r.data.begin(), r.data.begin() + 32}; }

}  // namespace

// Every index as sent, against the layout of its version: P = 32 pages below
// version 8, else 128, then 96 private pages, sectors of 32 pages; version 1
// shifts pages by 64 and sectors by 2.
TEST(TokenMemory, IndexesFollowTheLayoutOfTheVersion) {
  struct Case {
    uint8_t version;
    bool sector;
    uint8_t sent;
    uint8_t status;
  } cases[] = {
      {7, false, 0, 0},      {7, false, 127, 0},   {7, false, 128, 28},  {8, false, 223, 0},
      {8, false, 224, 28},   {14, false, 255, 28}, {1, false, 63, 28},   {1, false, 64, 0},
      {1, false, 191, 0},    {1, false, 192, 28},  {7, true, 3, 0},      {7, true, 4, 28},
      {8, true, 6, 0},       {8, true, 7, 28},     {1, true, 1, 28},     {1, true, 2, 0},
      {1, true, 5, 0},       {1, true, 6, 28},
  };
  for (const Case& c : cases) {
    MemoryToken t(c.version);
    sealed_exchange::Result r = c.sector ? t.Erase(c.sent) : t.Read(c.sent);
    EXPECT_EQ(r.status, c.status) << "version " << int{c.version} << (c.sector ? " sector " : " page ")
                                  << int{c.sent};
    EXPECT_EQ(r.level, 2) << int{c.sent};
    EXPECT_TRUE(r.opens) << int{c.sent};
  }
}

// Who may do what, and how the reply comes back: a public page is read by
// anyone (plainly while nobody is logged in, sealed once a session exists,
// and sealed under the all-zero key to a protected request without one);
// private pages, writes and erases need a sealed request within the session.
TEST(TokenMemory, AccessRulesAndReplyLevels) {
  struct Case {
    const char* name;
    bool session;
    uint8_t command;
    uint8_t level;
    uint8_t sent;
    uint8_t status;
    uint8_t replyLevel;
  } cases[] = {
      {"public page, no session, plain", false, te::kCmdReadPage, 0, 0, 0, 0},
      {"public page, no session, protected", false, te::kCmdReadPage, 2, 5, 0, 2},
      {"public page, session, plain", true, te::kCmdReadPage, 0, 5, 0, 2},
      {"private page, no session", false, te::kCmdReadPage, 2, 128, 21, 2},
      {"private page, plain request", true, te::kCmdReadPage, 0, 128, 40, 2},
      {"private page, session", true, te::kCmdReadPage, 2, 128, 0, 2},
      {"write, no session", false, te::kCmdWritePage, 2, 1, 21, 2},
      {"write, plain request", true, te::kCmdWritePage, 0, 1, 40, 2},
      {"erase, no session", false, te::kCmdEraseSector, 2, 0, 21, 2},
      {"erase, MAC only", true, te::kCmdEraseSector, 1, 0, 40, 2},
  };
  for (const Case& c : cases) {
    MemoryToken t(14, c.session);
    sealed_exchange::Result r = Call(t.token, kGost, c.command, c.level, c.sent, Page(0x11), t.key);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.level, c.replyLevel) << c.name;
    EXPECT_TRUE(r.opens) << c.name;
    if (c.status == 0 && c.command == te::kCmdReadPage) {
      EXPECT_EQ(PageOf(r), Page(0xFF)) << c.name;
    }
    if (c.status != 0) {
      EXPECT_EQ(r.data, std::vector<uint8_t>(56, 0)) << c.name << ": status-only reply";
    }
  }
}

// A request under a key the token does not hold (a process outside the
// session) is refused under the token's own key: the host cannot verify it.
TEST(TokenMemory, StaleKeyIsRefusedUnderTheTokensKey) {
  MemoryToken t(14);
  sealed_exchange::Result r = Call(t.token, kGost, te::kCmdReadPage, 2, 0, {}, kZeroKey, kZeroKey);
  EXPECT_EQ(r.level, 2);
  EXPECT_FALSE(r.opens);
  r = Call(t.token, kGost, te::kCmdReadPage, 2, 0, {}, kZeroKey, kSession);
  EXPECT_TRUE(r.opens);
  EXPECT_EQ(r.status, 40);
}

// Pages are programmed only while erased; a sector erase makes them
// writable again and touches no other sector.
TEST(TokenMemory, WriteEraseCycle) {
  MemoryToken t(14);
  ASSERT_EQ(t.Write(1, Page(0x42)).status, 0);
  ASSERT_EQ(t.Write(128, Page(0x43)).status, 0) << "first private page";
  EXPECT_EQ(PageOf(t.Read(1, 0)), Page(0x42));
  EXPECT_EQ(PageOf(t.Read(128)), Page(0x43));
  EXPECT_EQ(t.Write(1, Page(0x00)).status, 30) << "not erased";
  EXPECT_EQ(PageOf(t.Read(1)), Page(0x42)) << "left as it was";

  ASSERT_EQ(t.Erase(0).status, 0);
  EXPECT_EQ(PageOf(t.Read(1)), Page(0xFF));
  EXPECT_EQ(PageOf(t.Read(128)), Page(0x43)) << "sector 4 untouched";
  EXPECT_EQ(t.Write(1, Page(0x00)).status, 0);
  ASSERT_EQ(t.Erase(4).status, 0);
  EXPECT_EQ(PageOf(t.Read(128)), Page(0xFF));
}

// Version 1 addresses page 0 as 64 and sector 0 as 2.
TEST(TokenMemory, VersionOneShiftsReachTheSamePages) {
  MemoryToken t(1);
  ASSERT_EQ(t.Write(64, Page(0x5A)).status, 0);
  ASSERT_EQ(t.Write(64 + 32, Page(0x5B)).status, 0) << "first private page (P = 32)";
  EXPECT_EQ(PageOf(t.Read(64)), Page(0x5A));
  ASSERT_EQ(t.Erase(2).status, 0);
  EXPECT_EQ(PageOf(t.Read(64)), Page(0xFF));
  EXPECT_EQ(PageOf(t.Read(96)), Page(0x5B));
}

TEST(TokenMemory, FormatErasesAndTheStateFileKeepsPages) {
  const std::string path = (std::filesystem::temp_directory_path() / "vtok-memory-state").string();
  std::filesystem::remove(path);
  {
    MemoryToken t(14, true, path);
    ASSERT_EQ(t.Write(200, Page(0x77)).status, 0);
  }
  MemoryToken t(14, true, path);
  EXPECT_EQ(PageOf(t.Read(200)), Page(0x77)) << "kept across a restart";
  ASSERT_EQ(Call(t.token, kGost, 0x0C, 0, 0, Page(0x01)).status, 0) << "Format";
  t.token.OpenSession(kSession.data());
  EXPECT_EQ(PageOf(t.Read(200)), Page(0xFF));
  std::filesystem::remove(path);
}
