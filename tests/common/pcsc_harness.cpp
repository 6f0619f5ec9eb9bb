#include "tests/common/pcsc_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/token-emulator/reader_link.h"

namespace {

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

PcscHarness::PcscHarness(const std::string& arguments) {
  char pattern[] = "/tmp/vtok-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = pattern;
  std::string args = "--bin " VX_BUILD_ROOT " --owner " + std::to_string(getpid()) + " --timeout 20 " + arguments;
  if (!Run("start", args + " > " + dir_ + "/start.out 2>&1")) {
    std::ifstream in(dir_ + "/start.out");
    error_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return;
  }
  // The client library reads this once, at its first use.
  const std::string prefix = "export PCSCLITE_CSOCK_NAME=";
  std::string env = ReadLine(dir_ + "/env");
  if (env.compare(0, prefix.size(), prefix) != 0) {
    error_ = "no socket in " + dir_ + "/env";
    return;
  }
  setenv("PCSCLITE_CSOCK_NAME", env.c_str() + prefix.size(), 1);
  started_ = true;
}

PcscHarness::~PcscHarness() {
  if (dir_.empty()) return;
  Run("stop");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PcscHarness::TokenSocket(int n) const { return dir_ + "/token" + std::to_string(n) + ".sock"; }

uint32_t PcscHarness::CountAtToken(int n, uint8_t command) const {
  token_emulator::LinkClient link(TokenSocket(n));
  std::vector<uint8_t> reply;
  if (!link.Call(token_emulator::kLinkCount, {command}, reply) || reply.size() != 4) return ~0u;
  return uint32_t{reply[0]} << 24 | reply[1] << 16 | reply[2] << 8 | reply[3];
}

bool PcscHarness::Run(const std::string& command, const std::string& arguments) const {
  std::string line = VX_PCSC_HARNESS " " + command + " " + dir_ + " " + arguments;
  return std::system(line.c_str()) == 0;
}
