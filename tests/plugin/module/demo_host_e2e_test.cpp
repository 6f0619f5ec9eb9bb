// End to end: the demo host loads the built plug-in, which loads the
// sibling-library stand-in next to it, and lists two emulated tokens behind
// a private pcscd; then host processes open, format and close them, and walk
// the whole road of a host.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "tests/common/pcsc_harness.h"

namespace {

struct HostRun {
  int status = -1;
  std::string output;
};

constexpr uint8_t kLoginDstu = 0x81;
constexpr uint8_t kLoginGost = 0x01;
constexpr uint8_t kFormatGost = 0x0C;
constexpr uint8_t kChangePasswordDstu = 0xBC;
constexpr uint8_t kLogout = 0x14;
constexpr uint8_t kReadPage = 0x0B;
constexpr uint8_t kEraseSector = 0x20;
constexpr uint8_t kWritePage = 0x46;
constexpr uint8_t kGenerateSigningKey = 0x24;
constexpr uint8_t kGenerateAgreementKey = 0x25;
constexpr uint8_t kKeyAgreement = 0x26;
constexpr uint8_t kSign = 0x2C;

// Runs the host, bounded in time, with its standard output and error; with
// steps, on the built plug-in.
HostRun RunDemoHost(const std::string& environment, const std::string& steps = "") {
  HostRun run;
  const std::string arguments = steps.empty() ? "" : " " VX_PLUGIN_MODULE " " + steps;
  const std::string command = environment + " timeout 60 " VX_DEMO_HOST + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[512];
  size_t length;
  while ((length = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) run.output.append(chunk, length);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(DemoHostEndToEnd, ListsTheTwoEmulatedTokens) {
  PcscHarness harness("--token 1234:gost:13 --other --token 1234567:dstu:14");
  ASSERT_TRUE(harness.Started()) << harness.Error();
  // The loader's trace shows who loaded the stand-in.
  const HostRun run = RunDemoHost("LD_DEBUG=files");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("device type 0: в.тирк ЦВТ Неріт-1К\n"
                            "device type 1: в.тирк ЦВТ Неріт-1К (носій)\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("token 0: 001234\ntoken 1: 1234567\n2 tokens\n"), std::string::npos)
      << run.output;
#if !defined(VX_SANITIZED)
  // (A sanitizer runtime loads libraries on the plug-in's behalf.)
  EXPECT_NE(run.output.find("file=Dravon.so [0];  dynamically loaded by " VX_PLUGIN_MODULE),
            std::string::npos)
      << run.output;
#endif
  EXPECT_EQ(harness.CountAtToken(1, 0x0D), 1u);
  EXPECT_EQ(harness.CountAtToken(2, 0x0D), 1u);
}

// The host processes share the user's session blocks with every other test
// process that runs beside them, so each test has token serials of its own:
// a GOST token (reader 1) and a DSTU token (reader 2).
class DemoHostSteps : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info->name();
    const int n = name[0] == 'F' ? 1 : name[0] == 'W' ? 2 : name[0] == 'T' ? 3 : name[0] == 'S' ? 5 : 4;
    gost_ = std::to_string(n * 1000 + 41);
    dstu_ = std::to_string(n * 1000000 + 441);
    harness_ = std::make_unique<PcscHarness>("--token " + gost_ + ":gost:13 --token " + dstu_ +
                                             ":dstu:14");
    ASSERT_TRUE(harness_->Started()) << harness_->Error();
    gost_ = "00" + gost_;
  }
  std::unique_ptr<PcscHarness> harness_;
  std::string gost_;  // the device names
  std::string dstu_;
};

TEST_F(DemoHostSteps, FormatsAndOpensAgainWithTheNewPassword) {
  const std::string& t = gost_;
  const HostRun run = RunDemoHost("", "open " + t + " 12345678 close format " + t +
                                          " renewed close open " + t + " renewed close open " +
                                          t + " 12345678");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "open " + t + ": done\nclose: done\nformat and open " + t +
                            ": done\nclose: done\nopen " + t + ": done\nclose: done\nopen " +
                            t + ": wrong password\n");
  EXPECT_EQ(harness_->CountAtToken(1, kFormatGost), 1u);
  EXPECT_EQ(harness_->CountAtToken(1, kLoginGost), 4u);
}

// The process's cache of rejected passwords: the second try of the same
// wrong password does not reach the token.
TEST_F(DemoHostSteps, WrongPasswordTwiceReachesTheTokenOnce) {
  const HostRun run = RunDemoHost("", "open " + dstu_ + " wrong open " + dstu_ + " wrong");
  EXPECT_EQ(run.output,
            "open " + dstu_ + ": wrong password\nopen " + dstu_ + ": wrong password\n");
  EXPECT_EQ(harness_->CountAtToken(2, kLoginDstu), 1u);
}

// Two host processes: the second joins the first one's login.
TEST_F(DemoHostSteps, TwoHostProcessesShareOneLogin) {
  const std::string release = harness_->Dir() + "/release";
  const std::string first = "timeout 60 " VX_DEMO_HOST " " VX_PLUGIN_MODULE " open " + dstu_ +
                            " 12345678 hold " + release + " close 2>&1";
  FILE* pipe = popen(first.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  std::string firstOutput;
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    firstOutput += line;
    if (std::string(line) == "holding the token\n") break;
  }
  EXPECT_EQ(firstOutput, "open " + dstu_ + ": done\nholding the token\n");
  EXPECT_EQ(harness_->CountAtToken(2, kLoginDstu), 1u);

  const HostRun second = RunDemoHost("", "open " + dstu_ + " 12345678 close");
  EXPECT_EQ(second.output, "open " + dstu_ + ": done\nclose: done\n");
  EXPECT_EQ(harness_->CountAtToken(2, kLoginDstu), 1u);
  EXPECT_EQ(harness_->CountAtToken(2, kLogout), 0u);  // the first still holds the session

  FILE* file = std::fopen(release.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  while (std::fgets(line, sizeof(line), pipe) != nullptr) firstOutput += line;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(firstOutput, "open " + dstu_ + ": done\nholding the token\nclose: done\n");
  // The last one out logged the token out.
  EXPECT_EQ(harness_->CountAtToken(2, kLogout), 1u);
}

// The host's output with the values that differ from run to run (the
// first bytes of keys, signatures and wraps) written as "#".
std::string Steady(const std::string& output) {
  static const std::regex kShownBytes("[0-9A-F]{16}\\.\\.\\.");
  return std::regex_replace(output, kShownBytes, "#");
}

// The road a host walks, as scripts/demo runs it: information, tries and
// journal before the login; a wrong password, then the right one; key pairs
// and a signature the host verifies on each token; a session key wrapped on
// the GOST token for the DSTU one and unwrapped there; the password changed;
// close. Every step's lines, and what reached the tokens.
TEST_F(DemoHostSteps, RunsTheWholeRoad) {
  const std::string& g = gost_;
  const std::string& d = dstu_;
  HostRun run = RunDemoHost("", "about " + g + " about " + d);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, g + ": version 13, password tries left 15 of 15\n" + g +
                            ": journal: no records\n" + d +
                            ": version 14, password tries left 15 of 15\n" + d +
                            ": journal: no records\n");

  run = RunDemoHost("", "open " + d + " wrong open " + d + " wrong");
  EXPECT_EQ(run.output, "open " + d + ": wrong password\nopen " + d + ": wrong password\n");
  EXPECT_EQ(harness_->CountAtToken(2, kLoginDstu), 1u);
  run = RunDemoHost("", "about " + d + " open " + d + " 12345678");
  EXPECT_EQ(run.output, d + ": version 14, password tries left 14 of 15\n" + d +
                            ": journal: no records\nopen " + d + ": done\n");

  run = RunDemoHost("", "open " + g + " 12345678 keys sign open " + d + " 12345678 keys sign");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string made = ": key pairs made on the 257-bit curve, public keys # and #\n";
  const std::string signed_ = ": hash signed, signature # verified under the token's public key\n";
  EXPECT_EQ(Steady(run.output), "open " + g + ": done\n" + g + made + g + signed_ + "open " + d +
                                    ": done\n" + d + made + d + signed_);
  // Each generation sends the parameter block in chunks of the suite's
  // payload (56 bytes for GOST, 64 for DSTU); a signature comes in three.
  for (const auto& [token, chunks] : {std::pair<int, uint32_t>{1, 5}, {2, 4}}) {
    EXPECT_EQ(harness_->CountAtToken(token, kGenerateSigningKey), chunks) << token;
    EXPECT_EQ(harness_->CountAtToken(token, kGenerateAgreementKey), chunks) << token;
    EXPECT_EQ(harness_->CountAtToken(token, kSign), 3u) << token;
  }

  // A second process: the keys stay on the tokens.
  run = RunDemoHost("", "open " + g + " 12345678 open " + d + " 12345678 use " + g + " wrap " + d +
                            " use " + d + " unwrap " + g);
  EXPECT_EQ(Steady(run.output), "open " + g + ": done\nopen " + d + ": done\n" + g +
                                    ": session key # wrapped for " + d + ": 44 bytes #\n" + d +
                                    ": unwrapped from " + g +
                                    ": the same session key; a wrap with one byte changed "
                                    "refused\n");
  // An agreement message goes in three chunks: one agreement wraps on the
  // GOST token, two unwrap on the DSTU token (the wrap, the changed one).
  EXPECT_EQ(harness_->CountAtToken(1, kKeyAgreement), 3u);
  EXPECT_EQ(harness_->CountAtToken(2, kKeyAgreement), 6u);

  run = RunDemoHost("", "open " + d + " 12345678 password renewed close open " + d +
                            " 12345678 open " + d + " renewed journal close");
  EXPECT_EQ(run.output, "open " + d + ": done\nchange the password of " + d +
                            ": done\nclose: done\nopen " + d + ": wrong password\nopen " + d +
                            ": done\n" + d +
                            ": journal 0: Генерація ключів, Ключ ЕЦП (підпису)\n" + d +
                            ": journal 1: Генерація ключів, Ключ ПРК (протоколу розподілу)\n" +
                            d + ": journal 2: Зміна пароля доступу\nclose: done\n");
  EXPECT_EQ(harness_->CountAtToken(2, kChangePasswordDstu), 1u);
}

// The bytes the demo host writes for (length, seed), and its digest of
// what it reads.
std::string Digest(uint32_t length, uint32_t seed) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i < length; ++i) {
    h = (h ^ static_cast<uint8_t>(seed + 13 * i + (i >> 3))) * 0x01000193u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

// One host writes a key container and the further object; a second host,
// while the first still holds the session, reads both from the shared cache
// without reading a page of the token; a third erases them.
TEST_F(DemoHostSteps, StoredObjectsPassFromOneHostToAnother) {
  const std::string& t = gost_;
  const std::string release = harness_->Dir() + "/release";
  const std::string first = "timeout 60 " VX_DEMO_HOST " " VX_PLUGIN_MODULE " open " + t +
                            " 12345678 write 5 3000 7 write 17 500 9 hold " + release +
                            " close 2>&1";
  FILE* pipe = popen(first.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  std::string firstOutput;
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    firstOutput += line;
    if (std::string(line) == "holding the token\n") break;
  }
  EXPECT_EQ(firstOutput, "open " + t + ": done\nwrite 5, 3000 bytes: done\n"
                         "write 17, 500 bytes: done\nholding the token\n");
  // The private area read at the first erasure (the public one too at
  // set-up, unless the user's shared cache still holds it from an earlier
  // run); three and four sectors erased, 94 and 16 pages written.
  const uint32_t reads = harness_->CountAtToken(1, kReadPage);
  EXPECT_TRUE(reads == 96u || reads == 128u + 96u) << reads;
  EXPECT_EQ(harness_->CountAtToken(1, kEraseSector), 3u + 4u);
  EXPECT_EQ(harness_->CountAtToken(1, kWritePage), 94u + 16u);

  const HostRun second = RunDemoHost("", "open " + t + " 12345678 read 5 read 17 type close");
  EXPECT_EQ(second.output, "open " + t + ": done\nread 5: 3000 bytes, digest " + Digest(3000, 7) +
                               "\nread 17: 500 bytes, digest " + Digest(500, 9) +
                               "\nstored key type: 5\nclose: done\n");
  EXPECT_EQ(harness_->CountAtToken(1, kReadPage), reads);

  FILE* file = std::fopen(release.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  while (std::fgets(line, sizeof(line), pipe) != nullptr) firstOutput += line;
  EXPECT_EQ(pclose(pipe), 0);

  const HostRun third =
      RunDemoHost("", "open " + t + " 12345678 erase read 5 read 17 type close");
  EXPECT_EQ(third.output, "open " + t + ": done\nerase: done\nread 5: device failure\n"
                              "read 17: device failure\nstored key type: none\nclose: done\n");
  EXPECT_EQ(harness_->CountAtToken(1, kEraseSector), 3u + 4u + 7u);
}

}  // namespace
