// A second process for the shared-block tests: the peer program, driven one
// command line at a time over a pipe. Every answer is awaited with a timeout,
// so a stuck peer fails the test instead of hanging it. POSIX only.
#pragma once

#include <sys/types.h>

#include <string>

class PeerProcess {
 public:
  // Starts the program with the object-name suffix of the calling test.
  PeerProcess(const char* program, const std::string& suffix);
#ifdef VX_SHARED_BLOCKS_PEER
  // The shared-block tests' own peer.
  explicit PeerProcess(const std::string& suffix) : PeerProcess(VX_SHARED_BLOCKS_PEER, suffix) {}
#endif
  // Kills the peer if it still runs.
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool running() const { return pid_ > 0; }

  // Sends one command and answers the peer's one-line reply, or "timeout" /
  // "eof" when none comes.
  std::string Ask(const std::string& command);

  // Ends the peer with SIGKILL, so it releases nothing on its way out.
  void Kill();

 private:
  pid_t pid_ = -1;
  int to_peer_ = -1;
  int from_peer_ = -1;
  std::string pending_;
};
