#include "platform/object_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ObjectName, MapsWindowsNamesToOneSafeFileNamePerObject) {
  struct Case {
    NamedObjectKind kind;
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {kNamedMutexObject, "Global\\VTNerit1CMutex", "vtn.1000.m.Global_5CVTNerit1CMutex"},
      {kNamedMutexObject, "Local\\VTNerit1CMutex", "vtn.1000.m.Local_5CVTNerit1CMutex"},
      {kNamedSectionObject, "Global\\VTNerit1CMemory", "vtn.1000.s.Global_5CVTNerit1CMemory"},
      {kNamedMutexObject, "Global\\VTNerit1COpenMutex ZVT V.Tok Nerit-1C 0",
       "vtn.1000.m.Global_5CVTNerit1COpenMutex_20ZVT_20V.Tok_20Nerit-1C_200"},
      // The escape byte is escaped too, so no two names meet.
      {kNamedMutexObject, "Global_5CX", "vtn.1000.m.Global_5F5CX"},
      {kNamedSectionObject, "../a/b", "vtn.1000.s..._2Fa_2Fb"},
      {kNamedSectionObject, "\xD6\xC2\xD2~", "vtn.1000.s._D6_C2_D2_7E"},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectFileName(1000, c.kind, c.name), c.file) << c.name;
  EXPECT_NE(ObjectFileName(1000, kNamedMutexObject, "Local\\X"), ObjectFileName(1001, kNamedMutexObject, "Local\\X"));
}

TEST(ObjectName, LongNamesKeepABoundedLengthAndStayDistinct) {
  const std::string base = "Global\\VTNerit1COpenMutex " + std::string(300, 'R');
  const std::string shortened = ObjectFileName(4294967295u, kNamedMutexObject, base.c_str());
  EXPECT_LE(shortened.size(), kMaxObjectFileName);
  EXPECT_EQ(shortened.rfind("vtn.4294967295.m.Global_5CVTNerit1COpenMutex_20RRR", 0), 0u) << shortened;
  ASSERT_GE(shortened.size(), 17u);
  EXPECT_EQ(shortened[shortened.size() - 17], '~');
  // Names that agree on the kept part still differ by the hash of the whole.
  for (const std::string& other : {base + "0", base.substr(0, base.size() - 1) + "S", base + " "}) {
    EXPECT_NE(ObjectFileName(4294967295u, kNamedMutexObject, other.c_str()), shortened) << other;
  }
  // Each escaped byte takes three characters: 200 blanks overflow as well.
  EXPECT_LE(ObjectFileName(1, kNamedSectionObject, std::string(200, ' ').c_str()).size(), kMaxObjectFileName);
}

TEST(ObjectName, TellsGlobalNames) {
  EXPECT_TRUE(IsGlobalObjectName("Global\\VTNerit1CMemory"));
  EXPECT_FALSE(IsGlobalObjectName("Local\\VTNerit1CMemory"));
  EXPECT_FALSE(IsGlobalObjectName("Global"));
  EXPECT_FALSE(IsGlobalObjectName("global\\x"));
  EXPECT_FALSE(IsGlobalObjectName(nullptr));
}

}  // namespace
