// Processor faults inside a guarded call arrive as signals on the faulting
// thread; the handler jumps back to the guard that thread is running. The
// handlers are installed while at least one guard runs in the process and
// the previous ones are put back after the last; a fault on a thread that
// runs no guard goes to the previous handler.
#include "platform/fault_guard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);

struct GuardFrame {
  sigjmp_buf resume;
  GuardFrame* outer;
};

thread_local GuardFrame* tInnermostGuard = nullptr;

pthread_mutex_t gHandlerLock = PTHREAD_MUTEX_INITIALIZER;
int gRunningGuards = 0;
struct sigaction gPrevious[kSignalCount];

void PassOn(int signal, siginfo_t* info, void* context) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFaultSignals[i] != signal) continue;
    const struct sigaction& previous = gPrevious[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
      return;
    }
  }
  // Default action: the signal is blocked in here, so it strikes on return.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = tInnermostGuard;
  if (frame != nullptr) siglongjmp(frame->resume, 1);
  PassOn(signal, info, context);
}

void InstallHandlers() {
  pthread_mutex_lock(&gHandlerLock);
  if (gRunningGuards++ == 0) {
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &action, &gPrevious[i]);
  }
  pthread_mutex_unlock(&gHandlerLock);
}

void RestoreHandlers() {
  pthread_mutex_lock(&gHandlerLock);
  if (--gRunningGuards == 0) {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &gPrevious[i], nullptr);
  }
  pthread_mutex_unlock(&gHandlerLock);
}

}  // namespace

GuardedCallResult RunGuardedCall(GuardedCall call, void* context) {
  GuardFrame frame;
  frame.outer = tInnermostGuard;
  InstallHandlers();
  GuardedCallResult result = kGuardedCallReturned;
  // sigsetjmp saves the signal mask, so a jump back unblocks the signal.
  if (sigsetjmp(frame.resume, 1) == 0) {
    tInnermostGuard = &frame;
    call(context);
  } else {
    result = kGuardedCallFaulted;
  }
  tInnermostGuard = frame.outer;
  RestoreHandlers();
  return result;
}
