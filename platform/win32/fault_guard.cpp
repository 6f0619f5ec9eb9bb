// Structured exception handling by hand, as an __try block would do it on
// 32-bit x86: the guard links a frame into the thread's exception chain for
// the length of the call. When an exception reaches that frame (inner
// frames of the guarded code had their chance first), the handler unwinds
// the inner frames, unlinks its own and jumps back to the guard.
#include "platform/fault_guard.h"

#include <windows.h>

#if !defined(__i386__)
#error "the frame-based guard is written for 32-bit x86"
#endif

namespace {

struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD registration;  // first: the system hands its address back
  void* resume[5];  // __builtin_setjmp buffer
};

constexpr DWORD kUnwindFlags = 0x2 | 0x4;  // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND

// The head of the thread's exception chain is the first word of its
// information block, at fs:0.
EXCEPTION_REGISTRATION_RECORD* ChainHead() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(EXCEPTION_REGISTRATION_RECORD* head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

EXCEPTION_DISPOSITION NTAPI OnException(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
  // Every exception that reaches this frame unhandled counts: processor
  // faults, and language exceptions raised as exceptions of the system
  // (another compiler's C++ throw) alike.
  if ((record->ExceptionFlags & kUnwindFlags) != 0) return ExceptionContinueSearch;
  GuardFrame* frame = static_cast<GuardFrame*>(establisher);
  // Runs the unwind handlers of the frames the guarded code linked in; on
  // return the chain's head is this frame again.
  RtlUnwind(establisher, nullptr, record, nullptr);
  SetChainHead(frame->registration.Next);
  __builtin_longjmp(frame->resume, 1);
}

}  // namespace

GuardedCallResult RunGuardedCall(GuardedCall call, void* context) {
  GuardFrame frame;
  frame.registration.Handler = OnException;
  frame.registration.Next = ChainHead();
  if (__builtin_setjmp(frame.resume) != 0) return kGuardedCallFaulted;
  SetChainHead(&frame.registration);
  call(context);
  SetChainHead(frame.registration.Next);
  return kGuardedCallReturned;
}
