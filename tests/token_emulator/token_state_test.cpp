#include "tools/token-emulator/token_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/token-emulator/emulated_token.h"

namespace te = token_emulator;
namespace fs = std::filesystem;

namespace {

class StateFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vtok-state-") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path dir_;
};

te::PersistentState Distinctive() {
  te::TokenConfig c;
  c.serial = 4000000001u;
  c.version = 7;
  c.suite = te::Suite::kDstu;
  c.flags = 0x6;
  c.reportedFlags = 0xFFFFFFFF;
  c.infoByte = 200;
  c.spareByte = 1;
  c.stateByte = 2;
  c.infoWord = 4294967295u;
  c.password = std::string("pa\0ss \x01\xFF", 8);
  te::PersistentState s = te::InitialState(c);
  s.failedTries = 15;
  for (size_t i = 0; i < s.publicArea.size(); ++i) s.publicArea[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < s.privateArea.size(); ++i) s.privateArea[i] = static_cast<uint8_t>(i ^ 0x5A);
  return s;
}

void ExpectSame(const te::PersistentState& a, const te::PersistentState& b) {
  EXPECT_EQ(a.serial, b.serial);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.suite, b.suite);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.reportedFlags, b.reportedFlags);
  EXPECT_EQ(a.infoByte, b.infoByte);
  EXPECT_EQ(a.spareByte, b.spareByte);
  EXPECT_EQ(a.stateByte, b.stateByte);
  EXPECT_EQ(a.infoWord, b.infoWord);
  EXPECT_EQ(a.failedTries, b.failedTries);
  EXPECT_EQ(a.password, b.password);
  EXPECT_EQ(a.publicArea, b.publicArea);
  EXPECT_EQ(a.privateArea, b.privateArea);
}

}  // namespace

TEST(TokenState, FreshStateFollowsTheConfig) {
  te::TokenConfig c;
  c.version = 7;
  c.flags = 0xF8000002;
  te::PersistentState s = te::InitialState(c);
  EXPECT_EQ(s.publicArea.size(), 1024u);
  EXPECT_EQ(s.privateArea.size(), 3072u);
  EXPECT_EQ(s.flags, 0x2u) << "suite bit and tries are the token's own";
  EXPECT_EQ(s.password, std::vector<uint8_t>(c.password.begin(), c.password.end()));
  c.version = 8;
  EXPECT_EQ(te::InitialState(c).publicArea.size(), 4096u);
}

TEST_F(StateFileTest, RoundTripKeepsEveryField) {
  te::PersistentState saved = Distinctive();
  std::string error;
  ASSERT_TRUE(te::SaveState(PathOf("t"), saved, error)) << error;
  EXPECT_FALSE(fs::exists(PathOf("t.tmp")));
  te::PersistentState loaded;
  ASSERT_TRUE(te::LoadState(PathOf("t"), loaded, error)) << error;
  ExpectSame(saved, loaded);

  saved.reportedFlags.reset();
  saved.suite = te::Suite::kGost;
  ASSERT_TRUE(te::SaveState(PathOf("t"), saved, error)) << error;
  ASSERT_TRUE(te::LoadState(PathOf("t"), loaded, error)) << error;
  ExpectSame(saved, loaded);
}

TEST_F(StateFileTest, InvalidFilesAreRefusedAndLeaveTheStateAlone) {
  std::string error;
  ASSERT_TRUE(te::SaveState(PathOf("good"), Distinctive(), error));
  const std::string good = Read(PathOf("good"));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other format version", replaced("vtok-token-state 1", "vtok-token-state 2")},
      {"missing field", replaced("info-word 4294967295\n", "")},
      {"unknown field", good + "colour blue\n"},
      {"repeated field", good + "serial 1\n"},
      {"line without value", good + "serial\n"},
      {"serial too large", replaced("serial 4000000001", "serial 4294967296")},
      {"too many failed tries", replaced("failed-tries 15", "failed-tries 16")},
      {"not a number", replaced("version 7", "version 7a")},
      {"unknown suite", replaced("suite dstu", "suite aes")},
      {"odd hex", replaced("password ", "password 0")},
      {"public area of the wrong size", replaced("version 7", "version 8")},
      {"private area cut", replaced("private 5a5b", "private ")},
      {"key pair cut", replaced("agreement-key none", "agreement-key 06ffff")},
  };
  for (const Case& c : cases) {
    Write(PathOf("bad"), c.text);
    te::PersistentState state = te::InitialState(te::TokenConfig{});
    const uint32_t serial = state.serial;
    error.clear();
    EXPECT_FALSE(te::LoadState(PathOf("bad"), state, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(state.serial, serial) << c.name;
  }
  te::PersistentState state;
  EXPECT_FALSE(te::LoadState(PathOf("absent"), state, error));
}

TEST_F(StateFileTest, TokenKeepsItsStateAcrossRestarts) {
  te::TokenConfig first;
  first.serial = 123456;
  first.stateFile = PathOf("token");
  {
    te::EmulatedToken token(first);
    EXPECT_EQ(token.StateError(), "");
  }
  ASSERT_TRUE(fs::exists(first.stateFile));

  te::TokenConfig second = first;
  second.serial = 654321;
  te::EmulatedToken token(second);
  EXPECT_EQ(token.StateError(), "");
  EXPECT_EQ(token.Serial(), 123456u) << "the state file wins over the config";
}

TEST_F(StateFileTest, UnreadableStateFileIsReportedAndKept) {
  te::TokenConfig c;
  c.serial = 777777;
  c.stateFile = PathOf("token");
  Write(c.stateFile, "garbage\n");
  te::EmulatedToken token(c);
  EXPECT_NE(token.StateError(), "");
  EXPECT_EQ(token.Serial(), 777777u);
  EXPECT_EQ(Read(c.stateFile), "garbage\n");
}
