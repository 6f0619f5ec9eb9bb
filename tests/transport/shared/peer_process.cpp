#include "tests/transport/shared/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

constexpr int kReplyTimeoutMs = 20000;

}  // namespace

PeerProcess::PeerProcess(const char* program, const std::string& suffix) {
  int down[2];
  int up[2];
  if (pipe2(down, O_CLOEXEC) != 0) return;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(suffix.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(down[0]);
  close(up[1]);
  to_peer_ = down[1];
  from_peer_ = up[0];
}

PeerProcess::~PeerProcess() {
  Kill();
  if (to_peer_ >= 0) close(to_peer_);
  if (from_peer_ >= 0) close(from_peer_);
}

std::string PeerProcess::Ask(const std::string& command) {
  if (pid_ <= 0) return "eof";
  const std::string line = command + "\n";
  if (write(to_peer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "eof";
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return reply;
    }
    pollfd ready = {from_peer_, POLLIN, 0};
    const int n = poll(&ready, 1, kReplyTimeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "timeout";
    char buffer[256];
    const ssize_t got = read(from_peer_, buffer, sizeof buffer);
    if (got <= 0) return "eof";
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

void PeerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}
