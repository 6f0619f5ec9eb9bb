/*
 * Drives a helper process through two anonymous pipes, one line out and one line back. Start
 * collects everything in a local Handles and publishes it in handles_ only when the process runs,
 * so the other methods take a null handles_ as not started. Ask polls the reply pipe against a
 * deadline, and the destructor first lets the helper leave by closing its input, falling back on
 * Kill after five seconds.
 */
#include "tests/platform/child_process.h"

#include <windows.h>

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE toChild = nullptr;
  HANDLE fromChild = nullptr;
  std::string pending;  // bytes read after the last reply line
};

namespace {

// Resetting to null makes repeated closing harmless, so the destructor can follow Kill and Start
// can clean up after a failure at any stage.
void CloseIfOpen(HANDLE* handle) {
  if (*handle != nullptr) CloseHandle(*handle);
  *handle = nullptr;
}

// The helper program lies beside the test program.
std::string HelperPath(const char* program) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short. The empty answer makes Start fail.
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(path, length);
  // Keeps the final separator. With no separator at all, npos + 1 is 0 and the whole string is
  // erased, leaving the bare program name.
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + program;
}

}  // namespace

bool ChildProcessesSupported() { return true; }

ChildProcess::~ChildProcess() {
  if (handles_ == nullptr) return;
  CloseIfOpen(&handles_->toChild);  // end of input: the helper closes its objects and exits
  if (handles_->process != nullptr && WaitForSingleObject(handles_->process, 5000) != WAIT_OBJECT_0) Kill();
  CloseIfOpen(&handles_->process);
  CloseIfOpen(&handles_->fromChild);
  delete handles_;
}

bool ChildProcess::Start(const char* program) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE childIn = nullptr;
  HANDLE childOut = nullptr;
  Handles* handles = new Handles;
  // Both pipes are created inheritable for the child's sake, then the parent's two ends are taken
  // out of inheritance. If the helper inherited toChild, closing it here would not end the
  // helper's input.
  bool ok = CreatePipe(&childIn, &handles->toChild, &inheritable, 0) &&
            CreatePipe(&handles->fromChild, &childOut, &inheritable, 0) &&
            SetHandleInformation(handles->toChild, HANDLE_FLAG_INHERIT, 0) &&
            SetHandleInformation(handles->fromChild, HANDLE_FLAG_INHERIT, 0);
  if (ok) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string path = HelperPath(program);
    // The quotes keep a folder name with spaces together as one argument.
    std::string commandLine = "\"" + path + "\"";
    PROCESS_INFORMATION info = {};
    ok = !path.empty() && CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                         nullptr, nullptr, &startup, &info);
    if (ok) {
      CloseHandle(info.hThread);
      handles->process = info.hProcess;
    }
  }
  CloseIfOpen(&childIn);
  // While the parent held this write end, the pipe would not count as broken after the helper's
  // exit, and Ask would wait out its whole timeout.
  CloseIfOpen(&childOut);
  if (!ok) {
    CloseIfOpen(&handles->toChild);
    CloseIfOpen(&handles->fromChild);
    delete handles;
    return false;
  }
  handles_ = handles;
  return true;
}

std::string ChildProcess::Ask(const std::string& command, uint32_t timeoutMs) {
  if (handles_ == nullptr || handles_->toChild == nullptr) return "";
  const std::string line = command + "\n";
  DWORD put = 0;
  if (!WriteFile(handles_->toChild, line.data(), static_cast<DWORD>(line.size()), &put, nullptr) ||
      put != line.size()) {
    return "";
  }
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const size_t end = handles_->pending.find('\n');
    if (end != std::string::npos) {
      std::string reply = handles_->pending.substr(0, end);
      handles_->pending.erase(0, end + 1);
      // A helper writing in text mode ends lines with "\r\n"; dropping the '\r' gives callers the
      // same "ok" as on other platforms.
      if (!reply.empty() && reply.back() == '\r') reply.pop_back();
      return reply;
    }
    DWORD available = 0;
    // ReadFile on this pipe would block with no time limit, so it is called only once bytes are
    // known to be waiting. Peeking fails when the helper has gone and its output is used up.
    if (!PeekNamedPipe(handles_->fromChild, nullptr, 0, nullptr, &available, nullptr)) return "";
    if (available == 0) {
      if (GetTickCount64() >= deadline) return "";
      Sleep(2);
      continue;
    }
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(handles_->fromChild, buffer, sizeof(buffer), &got, nullptr) || got == 0) return "";
    handles_->pending.append(buffer, got);
  }
}

void ChildProcess::Kill() {
  if (handles_ == nullptr || handles_->process == nullptr) return;
  TerminateProcess(handles_->process, 1);
  // TerminateProcess only starts the ending. Waiting lets callers count on the process being gone,
  // for instance before they look at a mutex it held.
  WaitForSingleObject(handles_->process, 5000);
  CloseIfOpen(&handles_->process);
  CloseIfOpen(&handles_->toChild);
}
