// The three exports, lazy initialisation, the version gate and finalisation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/vtoknerit1c.h"
#include "platform/cp1251.h"
#include "containers/sibling/dravon_loader.h"
#include "plugin/entry/plugin_entry.h"
#include "plugin/entry/rejected_password_cache.h"
#include "tests/common/allocation_hook.h"
#include "tests/plugin/plugin_test_support.h"

namespace {

class PluginEntry : public StubTest {
 protected:
  void TearDown() override {
    VXFinalize();
    StubTest::TearDown();
  }

  static std::string TypeName(int index) {
    char name[VX_TYPE_NAME_BUFFER_SIZE] = {};
    EXPECT_EQ(VXEnumDeviceTypes(index, name), 0);
    return name;
  }
};

TEST_F(PluginEntry, ListsTheTwoTypeNamesInCodePage1251) {
  const std::string device = TypeName(0);
  const std::string carrier = TypeName(1);
  EXPECT_EQ(device.size(), 19u);
  EXPECT_EQ(carrier.size(), 27u);
  EXPECT_EQ(Cp1251ToUtf8(device.c_str()), "в.тирк ЦВТ Неріт-1К");
  EXPECT_EQ(Cp1251ToUtf8(carrier.c_str()), "в.тирк ЦВТ Неріт-1К (носій)");
}

TEST_F(PluginEntry, OtherIndicesLeaveTheBufferButStillInitialize) {
  for (int index : {2, -1, 100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    VXFinalize();
    char name[VX_TYPE_NAME_BUFFER_SIZE];
    std::memset(name, 0x5A, sizeof(name));
    EXPECT_EQ(VXEnumDeviceTypes(index, name), 1);
    EXPECT_EQ(std::string(name, sizeof(name)), std::string(sizeof(name), 0x5A));
    EXPECT_NE(PluginCache(), nullptr);
    EXPECT_NE(PluginDravonInterface(), nullptr);
  }
}

TEST_F(PluginEntry, GetInterfaceComparesTheWholeNameByteForByte) {
  const std::string device = TypeName(0);
  const std::string carrier = TypeName(1);
  std::string upperFirst = device;
  upperFirst[0] = '\xC2';  // В
  std::string upperCarrier = carrier;
  upperCarrier.replace(carrier.size() - 6, 5, "\xCD\xCE\xD1\xB2\xC9");  // НОСІЙ
  const std::vector<std::pair<std::string, bool>> cases = {
      {device, true},
      {carrier, true},
      {upperFirst, false},
      {upperCarrier, false},
      {device + " ", false},
      {" " + device, false},
      {device.substr(0, device.size() - 1), false},
      {carrier + ")", false},
      {"", false},
  };
  for (const auto& [name, known] : cases) {
    SCOPED_TRACE(Cp1251ToUtf8(name.c_str()));
    IVXVTNerit1C* object = VXGetInterface(name.c_str());
    EXPECT_EQ(object != nullptr, known);
    if (object != nullptr) object->Release();
  }
  EXPECT_EQ(VXGetInterface(nullptr), nullptr);
}

TEST_F(PluginEntry, TwoObjectsFromOneNameAreIndependent) {
  const std::string device = TypeName(0);
  IVXVTNerit1C* first = VXGetInterface(device.c_str());
  IVXVTNerit1C* second = VXGetInterface(device.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  uint32_t capabilities = 0;
  void* firstAlias[2] = {};
  void* secondAlias[2] = {};
  ASSERT_EQ(first->GetApplication("AliasExtension", &capabilities, firstAlias), 0);
  ASSERT_EQ(second->GetApplication("AliasExtension", &capabilities, secondAlias), 0);
  EXPECT_NE(firstAlias[0], secondAlias[0]);
  first->Release();
  // The other object and its alias outlive the first one.
  char alias[VX_ALIAS_BUFFER_SIZE] = {};
  EXPECT_EQ(static_cast<IVXAliasApplication*>(secondAlias[0])->GetAlias(alias, nullptr), 1);
  EXPECT_STREQ(alias, "1.3.6.1.4.1.61837.1.1.8.22");
  second->Release();
}

TEST_F(PluginEntry, FinalizeTwiceThenInitializeAgainWithAnEmptyCache) {
  TypeName(0);
  ASSERT_NE(PluginCache(), nullptr);
  ASSERT_NE(PluginDravonInterface(), nullptr);
  EXPECT_EQ(DravonReferenceCount(), 1u);
  PluginCache()->Insert("001234", CopyRejectedPassword("wrong"));

  VXFinalize();
  EXPECT_EQ(PluginCache(), nullptr);
  EXPECT_EQ(PluginDravonInterface(), nullptr);
  EXPECT_EQ(DravonReferenceCount(), 0u);
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 1u);

  VXFinalize();
  EXPECT_EQ(stub_.Counts()[kDravonStubFinalize], 1u);
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 1u);

  TypeName(1);
  ASSERT_NE(PluginCache(), nullptr);
  EXPECT_EQ(PluginCache()->entry_count(), 0u);
  EXPECT_NE(PluginDravonInterface(), nullptr);
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 2u);
}

TEST_F(PluginEntry, CacheThatCannotBeMadeLeavesTheLibraryAlone) {
  char name[VX_TYPE_NAME_BUFFER_SIZE] = {};
  FailAllocationAfter(0);
  const int answer = VXEnumDeviceTypes(0, name);
  StopFailingAllocations();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(std::strlen(name), 19u);
  EXPECT_EQ(PluginCache(), nullptr);
  EXPECT_EQ(PluginDravonInterface(), nullptr);
  EXPECT_EQ(stub_.Counts()[kDravonStubInitialize], 0u);

  TypeName(0);
  EXPECT_NE(PluginCache(), nullptr);
  EXPECT_NE(PluginDravonInterface(), nullptr);
}

TEST_F(PluginEntry, VersionGate) {
  struct Case {
    const char* version;  // nullptr: GetVersionInfo fails
    const char* compatibility;
    bool probeFaults;
    bool passes;
    bool probed;  // LegacyProbe called, rather than CheckCompatibility
  };
  const Case cases[] = {
      {"264", "0", false, true, true},  {"264", "0", true, false, true},
      {"264", "1", false, true, true},  {"265", "0", false, true, false},
      {"265", "1", false, false, false}, {"265", "-1", false, false, false},
      {"265", "0", true, true, false},  {"4000000000", "0", false, true, false},
      {nullptr, "0", false, true, true}, {nullptr, "0", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version ? c.version : "fails") + " compatibility " +
                 c.compatibility + (c.probeFaults ? " faulting probe" : ""));
    SetStubSetting("VX_DRAVON_STUB_VERSION", c.version);
    SetStubSetting("VX_DRAVON_STUB_VERSION_FAILS", c.version ? nullptr : "1");
    SetStubSetting("VX_DRAVON_STUB_COMPATIBILITY", c.compatibility);
    SetStubSetting("VX_DRAVON_STUB_PROBE_FAULTS", c.probeFaults ? "1" : nullptr);
    const StubCounts before = stub_.Counts();

    // Whatever the gate says, the exports answer as usual.
    EXPECT_EQ(TypeName(0).size(), 19u);
    const StubCounts after = stub_.Counts();
    EXPECT_EQ(PluginDravonInterface() != nullptr, c.passes);
    EXPECT_EQ(DravonReferenceCount(), c.passes ? 1u : 0u);
    EXPECT_EQ(after[kDravonStubLegacyProbe] - before[kDravonStubLegacyProbe], c.probed ? 1u : 0u);
    EXPECT_EQ(after[kDravonStubCheckCompatibility] - before[kDravonStubCheckCompatibility],
              c.probed ? 0u : 1u);
    EXPECT_EQ(after[kDravonStubFinalize] - before[kDravonStubFinalize], c.passes ? 0u : 1u);

    // A library that passed is not asked again; one that failed is loaded
    // and asked again on the next call.
    TypeName(1);
    EXPECT_EQ(stub_.Counts()[kDravonStubInitialize] - after[kDravonStubInitialize],
              c.passes ? 0u : 1u);
    VXFinalize();
  }
}

TEST_F(PluginEntry, LegacyProbeThatThrowsFailsTheGate) {
#if defined(_WIN32)
  // Each module of this build carries its own unwinder: an exception thrown
  // in the stand-in's DLL ends the program before it leaves the DLL.
  GTEST_SKIP();
#endif
  SetStubSetting("VX_DRAVON_STUB_VERSION", "264");
  SetStubSetting("VX_DRAVON_STUB_PROBE_THROWS", "1");
  char name[VX_TYPE_NAME_BUFFER_SIZE] = {};
  int answer = -1;
  EXPECT_NO_THROW(answer = VXEnumDeviceTypes(0, name));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(PluginDravonInterface(), nullptr);
  EXPECT_EQ(DravonReferenceCount(), 0u);
  // The module lock was given back: another thread gets through (waited
  // for 10 s at most; a thread left blocked ends with the program).
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done] {
    char text[VX_TYPE_NAME_BUFFER_SIZE];
    VXEnumDeviceTypes(1, text);
    done->store(true);
  }).detach();
  for (int i = 0; i < 1000 && !done->load(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(done->load());
  SetStubSetting("VX_DRAVON_STUB_PROBE_THROWS", nullptr);
  EXPECT_EQ(TypeName(1).size(), 27u);
  EXPECT_NE(PluginDravonInterface(), nullptr);
}

TEST_F(PluginEntry, LibraryMissingOrIncompleteIsLoadedAgainOnTheNextCall) {
  const std::string device = TypeName(0);
  VXFinalize();
  struct Case {
    const char* fileName;
    const char* getInterface;  // the stand-in's answer to PKIGetInterface
  };
  const Case cases[] = {
      {"NoSuchDravonLibrary", nullptr},
      {StubWithoutInterfaceFileName(), nullptr},
      {nullptr, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName ? c.fileName : "PKIGetInterface fails");
    UseStub(c.fileName ? c.fileName : StubFileName());
    SetStubSetting("VX_DRAVON_STUB_GET_INTERFACE", c.getInterface);
    const StubCounts before = stub_.Counts();
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(TypeName(call).size(), call == 0 ? 19u : 27u);
      IVXVTNerit1C* object = VXGetInterface(device.c_str());
      ASSERT_NE(object, nullptr);
      object->Release();
      EXPECT_NE(PluginCache(), nullptr);
      EXPECT_EQ(PluginDravonInterface(), nullptr);
      EXPECT_EQ(DravonReferenceCount(), 0u);
    }
    // Each of the four calls tried again; a library that was found but gave
    // no interface was finalised and unloaded each time.
    const StubCounts after = stub_.Counts();
    const uint32_t found = c.fileName == nullptr ? 4u : 0u;
    EXPECT_EQ(after[kDravonStubGetInterface] - before[kDravonStubGetInterface], found);
    EXPECT_EQ(after[kDravonStubFinalize] - before[kDravonStubFinalize], found);
    UseStub();
    SetStubSetting("VX_DRAVON_STUB_GET_INTERFACE", nullptr);
    TypeName(0);
    EXPECT_NE(PluginDravonInterface(), nullptr);
    VXFinalize();
  }
}

TEST_F(PluginEntry, HostThreadsCallTheExportsAtOnce) {
  const std::string device = TypeName(0);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        char name[VX_TYPE_NAME_BUFFER_SIZE];
        if (VXEnumDeviceTypes(i % 2, name) != 0) ++failures;
        IVXVTNerit1C* object = VXGetInterface(device.c_str());
        if (object == nullptr) {
          ++failures;
        } else {
          object->Release();
        }
        if (t == 0 && i % 10 == 0) VXFinalize();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // However the calls interleaved, the library was held at most once, and
  // every load that got ready was finalised once.
  EXPECT_EQ(DravonReferenceCount(), 1u);
  VXFinalize();
  EXPECT_EQ(DravonReferenceCount(), 0u);
  const StubCounts counts = stub_.Counts();
  EXPECT_EQ(counts[kDravonStubInitialize], counts[kDravonStubFinalize]);
  EXPECT_GE(counts[kDravonStubInitialize], 10u);
}

}  // namespace
