#include "tests/plugin/plugin_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dynamic_library.h"
#include "containers/sibling/dravon_loader.h"
#include "plugin/entry/plugin_entry.h"

namespace {

const char* const kStubSettings[] = {
    "VX_DRAVON_STUB_VERSION",      "VX_DRAVON_STUB_VERSION_FAILS", "VX_DRAVON_STUB_COMPATIBILITY",
    "VX_DRAVON_STUB_PROBE_FAULTS", "VX_DRAVON_STUB_INITIALIZE",    "VX_DRAVON_STUB_GET_INTERFACE",
    "VX_DRAVON_STUB_PROBE_THROWS",
};

// The test program stands where the host's loader does: it runs the
// library entry for process attach before the tests and detach after them.
class LibraryEntry : public ::testing::Environment {
 public:
  void SetUp() override { PluginDllMain(nullptr, kProcessAttach, nullptr); }
  void TearDown() override { PluginDllMain(nullptr, kProcessDetach, nullptr); }
};

[[maybe_unused]] const auto* const gEntry =
    ::testing::AddGlobalTestEnvironment(new LibraryEntry);

}  // namespace

const char* StubFileName() {
#if defined(VX_DRAVON_STUB_PATH)
  return VX_DRAVON_STUB_PATH;
#else
  return kDravonFileName;
#endif
}

const char* StubWithoutInterfaceFileName() {
#if defined(VX_DRAVON_STUB_WITHOUT_INTERFACE_PATH)
  return VX_DRAVON_STUB_WITHOUT_INTERFACE_PATH;
#else
  return kDravonWithoutInterfaceFileName;
#endif
}

void UseStub(const char* fileName) { SetDravonFileNameForTesting(fileName); }

void SetStubSetting(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

void ClearStubSettings() {
  for (const char* name : kStubSettings) SetStubSetting(name, nullptr);
}

StubHold::StubHold() : module_(LoadDynamicLibrary(StubFileName())) {}

StubHold::~StubHold() { UnloadDynamicLibrary(module_); }

StubCounts StubHold::Counts() const {
  StubCounts counts = {};
  auto read = reinterpret_cast<DravonStubCallCountsFunction>(
      FindDynamicSymbol(module_, kDravonStubCallCountsName));
  if (read != nullptr) read(counts.value);
  return counts;
}

void StubTest::SetUp() {
  ClearStubSettings();
  UseStub();
  ASSERT_TRUE(stub_.loaded());
}

void StubTest::TearDown() {
  UseStub();
  ClearStubSettings();
}
