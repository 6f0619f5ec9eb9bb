// Out of memory inside a platform call is a failure answer, never an
// exception out of the call, whichever allocation fails.
#include <gtest/gtest.h>

#include "platform/event_log.h"
#include "platform/named_mutex.h"
#include "platform/shared_section.h"
#include "tests/common/allocation_hook.h"

namespace {

// Runs open() with its k-th allocation failing, for k = 0, 1, ... until a run
// sees no failure; every result must be a handle or none, with no exception.
template <typename Open, typename Close>
void EveryAllocationMayFail(Open open, Close close) {
  for (int successes = 0; successes < 64; ++successes) {
    SCOPED_TRACE(successes);
    FailAllocationAfter(successes);
    auto handle = decltype(open())();
    EXPECT_NO_THROW(handle = open());
    StopFailingAllocations();
    if (handle != nullptr) close(handle);
  }
}

TEST(PlatformOutOfMemory, OpeningNamedObjectsAnswersNoneInsteadOfThrowing) {
  EveryAllocationMayFail([] { return OpenNamedMutex("Local\\VTNerit1CTestOutOfMemoryMutex"); },
                         CloseNamedMutex);
  EveryAllocationMayFail([] { return OpenSharedSection("Local\\VTNerit1CTestOutOfMemorySection", 4096); },
                         CloseSharedSection);
  EveryAllocationMayFail([] { return OpenEventLogSource("VTNerit1C test"); }, CloseEventLogSource);
}

}  // namespace
