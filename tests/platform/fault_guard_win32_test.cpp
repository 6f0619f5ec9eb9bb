// The Windows guard also takes exceptions that are not processor faults:
// another compiler's C++ throw reaches it as a system exception.
#include "platform/fault_guard.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

constexpr DWORD kMsvcCppException = 0xE06D7363;

void RaiseCppLikeException(void*) { RaiseException(kMsvcCppException, EXCEPTION_NONCONTINUABLE, 0, nullptr); }
void RaiseSoftwareException(void*) { RaiseException(0xE0000001, 0, 0, nullptr); }

TEST(FaultGuardWin32, SystemExceptionsThatAreNotFaultsAreCaughtToo) {
  EXPECT_EQ(RunGuardedCall(RaiseCppLikeException, nullptr), kGuardedCallFaulted);
  EXPECT_EQ(RunGuardedCall(RaiseSoftwareException, nullptr), kGuardedCallFaulted);
}

}  // namespace
