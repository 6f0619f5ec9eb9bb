// The sibling-library loader: references, entry points, and what stays
// loaded.
#include <gtest/gtest.h>

#include "containers/sibling/dravon_loader.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

class DravonLoaderTest : public StubTest {
 protected:
  void TearDown() override {
    while (DravonReferenceCount() > 0) UnloadDravon();
    StubTest::TearDown();
  }
};

TEST_F(DravonLoaderTest, NothingLoadedChangesNothing) {
  DravonInterface* out = reinterpret_cast<DravonInterface*>(&out);
  EXPECT_EQ(UnloadDravon(), 0);
  EXPECT_EQ(GetDravonInterface(&out), 6);
  EXPECT_EQ(out, reinterpret_cast<DravonInterface*>(&out));
  EXPECT_EQ(DravonReferenceCount(), 0u);
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 0u);
}

TEST_F(DravonLoaderTest, LastUnloadFinalizes) {
  ASSERT_EQ(LoadDravon(), 0);
  ASSERT_EQ(LoadDravon(), 0);
  EXPECT_EQ(DravonReferenceCount(), 2u);
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 2u);

  EXPECT_EQ(UnloadDravon(), 0);
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 0u);
  DravonInterface* library = nullptr;
  EXPECT_EQ(GetDravonInterface(&library), 0);
  EXPECT_NE(library, nullptr);

  EXPECT_EQ(UnloadDravon(), 0);
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 1u);
  EXPECT_EQ(DravonReferenceCount(), 0u);
  EXPECT_EQ(GetDravonInterface(&library), 6);
}

TEST_F(DravonLoaderTest, MissingModuleOrEntryPointCountsNothing) {
  const char* const names[] = {"NoSuchDravonLibrary", StubWithoutInterfaceFileName()};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    UseStub(name);
    EXPECT_EQ(LoadDravon(), 5);
    EXPECT_EQ(DravonReferenceCount(), 0u);
    DravonInterface* library = nullptr;
    EXPECT_EQ(GetDravonInterface(&library), 6);
  }
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 0u);
}

TEST_F(DravonLoaderTest, FailedInitializeKeepsNoReference) {
  SetStubSetting("VX_DRAVON_STUB_INITIALIZE", "3");
  EXPECT_EQ(LoadDravon(), 3);
  EXPECT_EQ(DravonReferenceCount(), 0u);
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 0u);

  SetStubSetting("VX_DRAVON_STUB_INITIALIZE", nullptr);
  EXPECT_EQ(LoadDravon(), 0);
  EXPECT_EQ(DravonReferenceCount(), 1u);
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 2u);
}

}  // namespace
