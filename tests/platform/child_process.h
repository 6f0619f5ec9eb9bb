// A helper process (platform_helper, or another test's own) driven over its
// standard input and output.
#pragma once

#include <cstdint>
#include <string>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the helper program: its path, or on Windows its file name (it lies
  // beside the test program). Answers false when it cannot be started.
  bool Start(const char* program);

  // Sends one command line and answers the reply line, or "" when none
  // came within timeoutMs (or the process ended).
  std::string Ask(const std::string& command, uint32_t timeoutMs = 10000);

  // Ends the process at once, as a crash would, and waits for it.
  void Kill();

 private:
  struct Handles;
  Handles* handles_ = nullptr;
};

// Whether a second process can be started on this platform.
bool ChildProcessesSupported();
