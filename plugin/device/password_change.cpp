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
  if (!opened()) return VX_RESULT_WRONG_STATE;
  if (name != nullptr && std::strcmp(name, deviceName_) != 0) return VX_RESULT_OTHER_DEVICE;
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
