#include "platform/shared_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/named_mutex.h"
#include "tests/platform/test_names.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/object_file.h"
#endif

namespace {

// The size of the larger shared block of the transport.
constexpr uint32_t kSize = 928256;

uint8_t* Bytes(SharedSection* section) { return static_cast<uint8_t*>(SharedSectionView(section)); }

bool AllZero(SharedSection* section, uint32_t size) {
  const uint8_t* bytes = Bytes(section);
  for (uint32_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(SharedSection, RefusesMissingNamesSizesAndNullHandles) {
  EXPECT_EQ(OpenSharedSection(nullptr, kSize), nullptr);
  EXPECT_EQ(OpenSharedSection("", kSize), nullptr);
  TestObjectName name("Local", "empty");
  EXPECT_EQ(OpenSharedSection(name.c_str(), 0), nullptr);
  EXPECT_EQ(SharedSectionView(nullptr), nullptr);
  CloseSharedSection(nullptr);
}

TEST(SharedSection, HandlesOfOneNameShareBytesAndTheLastCloseEndsIt) {
  TestObjectName name("Local", "Memory");
  SharedSection* first = OpenSharedSection(name.c_str(), kSize);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(AllZero(first, kSize));
  Bytes(first)[0] = 0x11;
  Bytes(first)[kSize - 1] = 0x22;

  SharedSection* second = OpenSharedSection(name.c_str(), kSize);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Bytes(second)[0], 0x11);
  EXPECT_EQ(Bytes(second)[kSize - 1], 0x22);
  Bytes(second)[7252] = 0x33;
  EXPECT_EQ(Bytes(first)[7252], 0x33);

  // Kept alive by the second handle, it keeps its bytes for a newcomer.
  CloseSharedSection(first);
  SharedSection* third = OpenSharedSection(name.c_str(), kSize);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(Bytes(third)[7252], 0x33);
  CloseSharedSection(second);
  CloseSharedSection(third);

  SharedSection* fresh = OpenSharedSection(name.c_str(), kSize);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(AllZero(fresh, kSize));
  CloseSharedSection(fresh);
}

TEST(SharedSection, ExistingSectionSmallerThanAskedIsRefused) {
  TestObjectName name("Local", "KeysMemory");
  SharedSection* section = OpenSharedSection(name.c_str(), 83456);
  ASSERT_NE(section, nullptr);
  Bytes(section)[100] = 0x5A;
  // Short for every opener alike: not opened (rather than not mapped here).
  SharedSectionOpen result = kSectionOpened;
  EXPECT_EQ(OpenSharedSection(name.c_str(), 2 * 83456, &result), nullptr);
  EXPECT_EQ(result, kSectionNotOpened);
  SharedSection* smaller = OpenSharedSection(name.c_str(), 4096);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(Bytes(smaller)[100], 0x5A);
  CloseSharedSection(smaller);
  CloseSharedSection(section);
}

TEST(SharedSection, GlobalAndLocalNamesAreDistinctAndTheSeamFailsGlobalOnly) {
  const std::string tail = UniqueObjectName("Global", "seam").substr(6);
  const std::string globalName = "Global" + tail;
  const std::string localName = "Local" + tail;
  SharedSection* global = OpenSharedSection(globalName.c_str(), 4096);
  ASSERT_NE(global, nullptr);
  Bytes(global)[0] = 1;
  SharedSection* local = OpenSharedSection(localName.c_str(), 4096);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(Bytes(local)[0], 0);

  SetGlobalNamesFailForTesting(true);
  SharedSectionOpen refusedResult = kSectionOpened;
  SharedSection* refusedSection = OpenSharedSection(globalName.c_str(), 4096, &refusedResult);
  // Mutexes and sections share one namespace on Windows: the mutexes get names of their own.
  NamedMutex* refusedMutex = OpenNamedMutex((globalName + " mutex").c_str());
  SharedSection* localAgain = OpenSharedSection(localName.c_str(), 4096);
  NamedMutex* localMutex = OpenNamedMutex((localName + " mutex").c_str());
  SetGlobalNamesFailForTesting(false);
  EXPECT_EQ(refusedSection, nullptr);
  EXPECT_EQ(refusedResult, kSectionNotOpened);
  EXPECT_EQ(refusedMutex, nullptr);
  EXPECT_NE(localAgain, nullptr);
  EXPECT_NE(localMutex, nullptr);

  // The second seam: the global section is there, but its view fails.
  SetGlobalViewsFailForTesting(true);
  SharedSectionOpen unmappedResult = kSectionOpened;
  SharedSection* unmapped = OpenSharedSection(globalName.c_str(), 4096, &unmappedResult);
  SharedSectionOpen localResult = kSectionNotOpened;
  SharedSection* localMapped = OpenSharedSection(localName.c_str(), 4096, &localResult);
  SetGlobalViewsFailForTesting(false);
  EXPECT_EQ(unmapped, nullptr);
  EXPECT_EQ(unmappedResult, kSectionNotMapped);
  EXPECT_NE(localMapped, nullptr);
  EXPECT_EQ(localResult, kSectionOpened);
  EXPECT_EQ(Bytes(global)[0], 1);  // the failed view left the section as it was
  CloseSharedSection(localMapped);

  CloseNamedMutex(localMutex);
  CloseSharedSection(localAgain);
  CloseSharedSection(local);
  CloseSharedSection(global);
  RemoveObjectRemains(globalName);
  RemoveObjectRemains(localName);
  RemoveObjectRemains(localName + " mutex");
}

#if !defined(_WIN32)
// An object that someone else planted or opened up is not used.
TEST(SharedSection, PosixRefusesObjectsOthersMayUseOrOwn) {
  struct Case {
    const char* what;
    NamedObjectKind kind;
    mode_t mode;
    bool otherOwner;
  };
  const Case cases[] = {
      {"section readable by the group", kNamedSectionObject, 0640, false},
      {"section writable by all", kNamedSectionObject, 0666, false},
      {"mutex readable by all", kNamedMutexObject, 0604, false},
      {"section of another user", kNamedSectionObject, 0600, true},
      {"mutex of another user", kNamedMutexObject, 0600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a file away
    TestObjectName name("Local", c.what);
    // A sound object first, then only its mode or owner changed.
    if (c.kind == kNamedSectionObject) {
      CloseSharedSection(OpenSharedSection(name.c_str(), 4096));
    } else {
      CloseNamedMutex(OpenNamedMutex(name.c_str()));
    }
    const std::string path = ObjectFilePath(c.kind, name.c_str());
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    if (c.kind == kNamedSectionObject) {
      SharedSectionOpen result = kSectionOpened;
      EXPECT_EQ(OpenSharedSection(name.c_str(), 4096, &result), nullptr);
      EXPECT_EQ(result, kSectionNotOpened);  // for every process of the user
    } else {
      EXPECT_EQ(OpenNamedMutex(name.c_str()), nullptr);
    }
    // Given back to this user alone, the same object opens again.
    ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    if (c.kind == kNamedSectionObject) {
      SharedSection* section = OpenSharedSection(name.c_str(), 4096);
      EXPECT_NE(section, nullptr);
      CloseSharedSection(section);
    } else {
      NamedMutex* mutex = OpenNamedMutex(name.c_str());
      EXPECT_NE(mutex, nullptr);
      CloseNamedMutex(mutex);
    }
  }
}
#endif

}  // namespace
