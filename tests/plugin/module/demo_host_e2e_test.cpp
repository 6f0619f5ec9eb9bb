// End to end: the demo host loads the built plug-in, which loads the
// sibling-library stand-in next to it, and lists two emulated tokens behind
// a private pcscd.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/common/pcsc_harness.h"

namespace {

struct HostRun {
  int status = -1;
  std::string output;
};

// Runs the host, bounded in time, with its standard output and error.
HostRun RunDemoHost(const std::string& environment) {
  HostRun run;
  const std::string command = environment + " timeout 60 " VX_DEMO_HOST " 2>&1";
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

}  // namespace
