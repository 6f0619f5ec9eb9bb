/*
 * Checks RunGuardedCall by handing it functions that really fault and one that returns normally,
 * then comparing its results. The faults are repeated, nested in a second guard and raised on
 * several threads at once, because a guard that works once may still leave signal or thread state
 * behind. On POSIX systems the signal handlers are also compared before and after a call.
 */
#include "platform/fault_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

// The faults are real: the sanitizers must not catch them first.
#define VX_UNCHECKED __attribute__((noinline, no_sanitize("address", "undefined")))

// Keeps the compiler from seeing through the pointers and divisors below.
int* volatile gNowhere = nullptr;
volatile int gZero = 0;
// A volatile store counts as a use, so the read or division feeding it cannot be dropped as dead
// code.
volatile int gSink = 0;

VX_UNCHECKED void WriteThroughNull(void*) { *gNowhere = 1; }
VX_UNCHECKED void ReadThroughNull(void*) { gSink = *gNowhere; }
// Relies on a processor that traps integer division by zero, as x86 does.
VX_UNCHECKED void DivideByZero(void*) { gSink = 100 / gZero; }
VX_UNCHECKED void IllegalInstruction(void*) { __builtin_trap(); }

// Shows that the context pointer arrives and, through the count, that the call ran exactly once.
void CountCall(void* context) { ++*static_cast<int*>(context); }

TEST(FaultGuard, CatchesEachKindOfFaultAndStaysUsable) {
  struct Case {
    const char* what;
    GuardedCall call;
  };
  const Case cases[] = {
      {"write through null", WriteThroughNull},
      {"read through null", ReadThroughNull},
      {"integer division by zero", DivideByZero},
      {"illegal instruction", IllegalInstruction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rounds two and three fail if the first fault leaves the guard used up or its signal blocked.
    // The normal call afterwards shows that a fault does not colour later results.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(RunGuardedCall(c.call, nullptr), kGuardedCallFaulted);
    int calls = 0;
    EXPECT_EQ(RunGuardedCall(CountCall, &calls), kGuardedCallReturned);
    EXPECT_EQ(calls, 1);
  }
}

void FaultInInnerGuard(void* context) {
  auto* inner = static_cast<GuardedCallResult*>(context);
  *inner = RunGuardedCall(WriteThroughNull, nullptr);
}

TEST(FaultGuard, InnerGuardTakesTheFaultAndTheOuterCallReturns) {
  // Starts at the value the test does not expect, so kGuardedCallFaulted can only come from the
  // inner guard.
  GuardedCallResult inner = kGuardedCallReturned;
  EXPECT_EQ(RunGuardedCall(FaultInInnerGuard, &inner), kGuardedCallReturned);
  EXPECT_EQ(inner, kGuardedCallFaulted);
}

TEST(FaultGuard, GuardsOnSeveralThreadsAtOnce) {
  std::atomic<int> faulted{0};
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        int calls = 0;
        // Neighbouring threads do opposite things in the same round, mixing faults with normal
        // calls. Each thread has 25 even and 25 odd sums in its 50 rounds, so 8 threads give 200
        // of each kind.
        if ((t + round) % 2 == 0) {
          if (RunGuardedCall(WriteThroughNull, nullptr) == kGuardedCallFaulted) ++faulted;
        } else if (RunGuardedCall(CountCall, &calls) == kGuardedCallReturned && calls == 1) {
          ++returned;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faulted.load(), 200);
  EXPECT_EQ(returned.load(), 200);
}

#if !defined(_WIN32)
TEST(FaultGuard, PosixPutsThePreviousHandlersBack) {
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    struct sigaction before;
    ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
    // The result is not checked here; the call is made only for what it does to the handlers.
    RunGuardedCall(WriteThroughNull, nullptr);
    struct sigaction after;
    ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
    // Compares the handler address alone, not the flags or the signal mask.
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction))
        << "signal " << signal;
  }
}
#endif

}  // namespace
