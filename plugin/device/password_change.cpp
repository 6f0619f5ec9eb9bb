// ChangePassword of the device and carrier objects: the open session
// authorises the change, the old password is not asked for.
#include <cstring>

#include "plugin/device/key_media_object.h"
#include "transport/session/password_change.h"
#include "transport/session/session_recovery.h"

TokenStatus KeyMediaObject::RecoverForRepeat(TokenConnection* connection, TokenStatus failed) {
  return RecoverAfterError(connection, failed);
}

int KeyMediaObject::ChangePassword(const char* name, const char* newPassword, uintptr_t) {
  const int refused = CheckOpenedName(name);
  if (refused != VX_RESULT_OK) return refused;
  if (newPassword == nullptr || std::strlen(newPassword) > kMaxMediaPasswordLength) {
    return VX_RESULT_DEVICE_FAILURE;
  }
  try {
    TokenStatus status = ChangeTokenPassword(connection_, newPassword);
    if (status != kStatusSuccess) {
      if (RecoverForRepeat(connection_, status) != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
      status = ChangeTokenPassword(connection_, newPassword);
      if (status != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
    }
    SetPassword(newPassword);
    return VX_RESULT_OK;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}
