/*
 * Runs a helper program with its standard input and output tied to two pipes and trades single
 * lines with it. Start creates the pipes and the process, and sets handles_ only on success; until
 * then the other calls do nothing or answer "". Ask writes a command and gathers bytes in pending
 * until a whole line is there. The process ends either by itself, when the destructor closes its
 * input, or through Kill.
 */
#include "tests/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

struct ChildProcess::Handles {
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
  std::string pending;  // bytes read after the last reply line
};

namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Waits at most timeoutMs for the process to end.
bool Reap(pid_t pid, int timeoutMs) {
  // Polls every 10 ms, and once even for a timeout of 0. After true the pid has been collected and
  // may be reused by the system, so it must not be signalled again.
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace

bool ChildProcessesSupported() { return true; }

ChildProcess::~ChildProcess() {
  if (handles_ == nullptr) return;
  CloseFd(&handles_->toChild);  // end of input: the helper closes its objects and exits
  if (handles_->pid > 0 && !Reap(handles_->pid, 5000)) Kill();
  CloseFd(&handles_->fromChild);
  delete handles_;
}

bool ChildProcess::Start(const char* program) {
  signal(SIGPIPE, SIG_IGN);  // a helper that died must not take the test with it
  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's pipe ends out of the helper; the copies made by dup2 below do
  // not carry the flag. A helper holding the write end of its own input would never see end of
  // input.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // The parent must drop its copy of the write end, or read would not report end of file once the
  // helper is gone.
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  handles_ = new Handles;
  handles_->pid = pid;
  handles_->toChild = in[1];
  handles_->fromChild = out[0];
  return true;
}

std::string ChildProcess::Ask(const std::string& command, uint32_t timeoutMs) {
  if (handles_ == nullptr || handles_->toChild < 0) return "";
  const std::string line = command + "\n";
  if (write(handles_->toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Looked at before any reading, since one read may bring more than a line: "ok\n92\n" answers
    // "ok" and keeps "92\n" for the next call.
    const size_t end = handles_->pending.find('\n');
    if (end != std::string::npos) {
      std::string reply = handles_->pending.substr(0, end);
      handles_->pending.erase(0, end + 1);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd ready = {handles_->fromChild, POLLIN, 0};
    // A timeout or an interrupting signal goes back to the deadline check instead of failing at
    // once.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(handles_->fromChild, buffer, sizeof(buffer));
    if (got <= 0) return "";
    handles_->pending.append(buffer, static_cast<size_t>(got));
  }
}

void ChildProcess::Kill() {
  if (handles_ == nullptr || handles_->pid <= 0) return;
  kill(handles_->pid, SIGKILL);
  Reap(handles_->pid, 5000);
  // Makes a second Kill do nothing and keeps the destructor from waiting for a process already
  // collected. fromChild stays open until the destructor.
  handles_->pid = -1;
  CloseFd(&handles_->toChild);
}
