// The access list that named objects get on Windows. (Wine grants every
// access to its elevated processes, so the list is read back and inspected
// rather than tried.)
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/named_mutex.h"
#include "platform/shared_section.h"
#include "tests/platform/test_names.h"

namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "?";
  std::string result(text);
  LocalFree(text);
  return result;
}

std::string CurrentUserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  std::string result;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length)) {
    result = SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  }
  CloseHandle(token);
  return result;
}

// Checks that the object's list names the user, SYSTEM and the owner-rights
// entry only, and that none of them may change the object's access rules.
void ExpectPrivateAccessList(HANDLE object, DWORD expectedRights) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr) << "a NULL access list lets everybody in";
  std::set<std::string> sids;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    const std::string sid = SidText(&ace->SidStart);
    sids.insert(sid);
    EXPECT_EQ(ace->Mask & (WRITE_DAC | WRITE_OWNER | DELETE), 0u) << sid;
    EXPECT_EQ(ace->Mask, sid == "S-1-3-4" ? static_cast<DWORD>(READ_CONTROL) : expectedRights) << sid;
  }
  EXPECT_EQ(sids, (std::set<std::string>{CurrentUserSidText(), "S-1-5-18", "S-1-3-4"}));
  LocalFree(descriptor);
}

TEST(ObjectSecurity, WindowsObjectsAreUsableByTheUserAndSystemAndLockedAgainstChange) {
  TestObjectName mutexName("Local", "security mutex");
  NamedMutex* mutex = OpenNamedMutex(mutexName.c_str());
  ASSERT_NE(mutex, nullptr);
  HANDLE mutexHandle = OpenMutexA(READ_CONTROL, FALSE, mutexName.c_str());
  ASSERT_NE(mutexHandle, nullptr);
  ExpectPrivateAccessList(mutexHandle, SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL);
  CloseHandle(mutexHandle);
  CloseNamedMutex(mutex);

  TestObjectName sectionName("Local", "security section");
  SharedSection* section = OpenSharedSection(sectionName.c_str(), 4096);
  ASSERT_NE(section, nullptr);
  HANDLE sectionHandle = OpenFileMappingA(READ_CONTROL, FALSE, sectionName.c_str());
  ASSERT_NE(sectionHandle, nullptr);
  ExpectPrivateAccessList(sectionHandle, SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE | READ_CONTROL);
  CloseHandle(sectionHandle);
  CloseSharedSection(section);
}

}  // namespace
