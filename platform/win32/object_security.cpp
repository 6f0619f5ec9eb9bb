#include "platform/win32/object_security.h"

namespace {

// The user this process runs as, copied into sid (SECURITY_MAX_SID_SIZE bytes).
bool CurrentUserSid(BYTE* sid, DWORD sidSize) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length) &&
                  CopySid(sidSize, sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  CloseHandle(token);
  return ok;
}

bool WellKnownSid(SID_IDENTIFIER_AUTHORITY authority, DWORD rid, BYTE* sid, DWORD sidSize) {
  PSID made = nullptr;
  if (!AllocateAndInitializeSid(&authority, 1, rid, 0, 0, 0, 0, 0, 0, 0, &made)) return false;
  const bool ok = CopySid(sidSize, sid, made);
  FreeSid(made);
  return ok;
}

}  // namespace

bool InitObjectSecurity(ObjectSecurity* security, DWORD rights) {
  BYTE user[SECURITY_MAX_SID_SIZE];
  BYTE system[SECURITY_MAX_SID_SIZE];
  BYTE ownerRights[SECURITY_MAX_SID_SIZE];
  // Without an entry for the owner-rights SID the owner could always rewrite
  // the access list; this entry leaves it reading it only.
  constexpr DWORD kOwnerRightsRid = 4;
  if (!CurrentUserSid(user, sizeof(user)) ||
      !WellKnownSid(SECURITY_NT_AUTHORITY, SECURITY_LOCAL_SYSTEM_RID, system, sizeof(system)) ||
      !WellKnownSid(SECURITY_CREATOR_SID_AUTHORITY, kOwnerRightsRid, ownerRights, sizeof(ownerRights))) {
    return false;
  }
  ACL* acl = reinterpret_cast<ACL*>(security->acl);
  if (!InitializeAcl(acl, sizeof(security->acl), ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, rights, user) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, rights, system) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, READ_CONTROL, ownerRights) ||
      !InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) {
    return false;
  }
  security->attributes.nLength = sizeof(security->attributes);
  security->attributes.lpSecurityDescriptor = &security->descriptor;
  security->attributes.bInheritHandle = TRUE;
  return true;
}
