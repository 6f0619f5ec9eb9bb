// A private pcscd with emulated tokens for one test process, started and
// stopped through scripts/pcsc-harness. The harness also stops by itself
// when this process ends, however it ends.
#pragma once

#include <cstdint>
#include <string>

class PcscHarness {
 public:
  // Starts the harness with these arguments after "start DIR" (token specs,
  // --other) and points this process's PC/SC client at its pcscd. Check
  // Started() before use; the reason of a failure is in Error().
  explicit PcscHarness(const std::string& arguments);
  // Stops everything the harness started and removes its folder.
  ~PcscHarness();
  PcscHarness(const PcscHarness&) = delete;
  PcscHarness& operator=(const PcscHarness&) = delete;

  bool Started() const { return started_; }
  const std::string& Error() const { return error_; }
  const std::string& Dir() const { return dir_; }
  // The socket on which the emulator serves the token of reader n (from 1).
  std::string TokenSocket(int n) const;
  // The exchanges of this command code that token n has answered, or
  // 0xFFFFFFFF when its emulator cannot be asked.
  uint32_t CountAtToken(int n, uint8_t command) const;
  // Runs "pcsc-harness COMMAND DIR ARGS"; true when it exits with 0.
  bool Run(const std::string& command, const std::string& arguments = "") const;

 private:
  std::string dir_;
  bool started_ = false;
  std::string error_;
};
