// Open and Close of the device and carrier objects.
#include <cstring>

#include "common/secure_wipe.h"
#include "plugin/device/device_connection.h"
#include "plugin/device/key_media_object.h"
#include "plugin/entry/rejected_passwords.h"
#include "transport/cache/key_cache.h"
#include "transport/cache/memory_store.h"
#include "transport/queries/device_queries.h"
#include "transport/session/user_session.h"

namespace {

// Names and passwords that Open refuses before it asks any token: none, a
// name longer than the host's device-name buffer holds, a password longer
// than the login takes.
bool AcceptableName(const char* name) {
  return name != nullptr && std::strlen(name) < kDeviceNameBufferSize;
}
bool AcceptablePassword(const char* password) {
  return password != nullptr && std::strlen(password) <= kMaxMediaPasswordLength;
}

// After a format the four key entries of the shared cache are stale. Read
// now, within the new session: read by the next connection of another
// process, which is not yet in the session, they would be answered 22, and
// that connection would log the token out for every process. Their answers
// are not looked at (a read that fails leaves its entry stale).
void RefillKeyCache(TokenConnection* connection) {
  CachedSigningParameters(connection, nullptr);
  CachedSigningPublicKey(connection, nullptr);
  CachedAgreementParameters(connection, nullptr);
  CachedAgreementPublicKey(connection, nullptr);
}

}  // namespace

TokenStatus KeyMediaObject::CheckReadiness(TokenConnection* connection) {
  const TokenStatus status = QueryDeviceStatus(connection, 0);
  return status == kStatusNotSupported ? kStatusSuccess : status;
}

int KeyMediaObject::Open(const char* name, const char* password, uint32_t flags) {
  if (opened()) return VX_RESULT_WRONG_STATE;
  if (!AcceptableName(name) || !AcceptablePassword(password)) return VX_RESULT_DEVICE_FAILURE;
  bool inSession = false;
  try {
    CloseHeldConnection();
    const uint32_t number = static_cast<uint32_t>(ParseDeviceNumber(name));
    TokenConnection* connection = nullptr;
    if (OpenDeviceConnection(number, &connection) != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
    // Held from here on, with a cell for the objects made over it.
    if (!AttachConnection(connection)) return VX_RESULT_DEVICE_FAILURE;
    if (CheckReadiness(connection_) != kStatusSuccess) {
      CloseHeldConnection();
      return VX_RESULT_DEVICE_FAILURE;
    }
    const bool formatting = (flags & VX_OPEN_FORMAT) != 0;
    if (formatting) {
      if (FormatDevice(connection_, password) != kStatusSuccess) {
        CloseHeldConnection();
        return VX_RESULT_DEVICE_FAILURE;
      }
      ForgetRejectedPassword(name);
    } else if (RefuseRejectedPassword(name, password)) {
      // The token is not asked, so its count of failed tries does not grow.
      CloseHeldConnection();
      return VX_RESULT_WRONG_PASSWORD;
    }
    // After a format the old session and its escrow under the old password
    // are gone: the session is created afresh under the new one.
    const TokenStatus status = OpenUserSession(
        connection_, password, formatting ? SessionStart::kCreateAfresh : SessionStart::kJoinOrCreate);
    inSession = status == kStatusSuccess;
    if (status == kStatusSuccess) {
      if (formatting) RefillKeyCache(connection_);
      std::strcpy(deviceName_, name);
      SetPassword(password);
      opened_ = 1;
      return VX_RESULT_OK;
    }
    // Anything else (22 included: the connection is neither logged in nor
    // counted) leaves the object closed.
    CloseHeldConnection();
    if (status != kStatusWrongPassword) return VX_RESULT_DEVICE_FAILURE;
    // A 23 after a format is not remembered: the format has just made this
    // password the token's, so the refusal was not of the password, and
    // remembering it would refuse the token's own password at the next Open.
    if (!formatting) RememberRejectedPassword(name, password);
    return VX_RESULT_WRONG_PASSWORD;
  } catch (...) {
    // Every failed Open leaves the object with no connection (and the token's
    // session without this object's share).
    if (!opened_) {
      try {
        if (inSession) CloseUserSession(connection_);
        CloseHeldConnection();
      } catch (...) {
      }
    }
    return VX_RESULT_WRONG_STATE;
  }
}

int KeyMediaObject::Close(const char* name, uintptr_t) {
  const int refused = CheckOpenedName(name);
  if (refused != VX_RESULT_OK) return refused;
  try {
    RetireConnectionCell();
    const TokenStatus status = CloseUserSession(connection_);
    CloseHeldConnection();
    SecureWipe(deviceName_, sizeof(deviceName_));
    opened_ = 0;
    SetPassword("");
    return status == kStatusSuccess ? VX_RESULT_OK : VX_RESULT_DEVICE_FAILURE;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
}
