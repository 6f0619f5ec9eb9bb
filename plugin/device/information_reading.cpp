#include "plugin/device/information_reading.h"

#include "plugin/device/device_connection.h"
#include "plugin/device/device_name.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/queries/device_queries.h"

namespace {

bool Accepted(ReadinessCheck check, TokenStatus state) {
  switch (check) {
    case ReadinessCheck::kNone:
      return true;
    case ReadinessCheck::kReadyOrNotSupported:
      return state == kStatusSuccess || state == kStatusNotSupported;
    case ReadinessCheck::kReadyNotSupportedOrInvalid:
      return state == kStatusSuccess || state == kStatusNotSupported ||
             state == kStatusInvalidRequest;
  }
  return false;
}

}  // namespace

InformationReading::InformationReading(TokenConnection* opened, const char* name,
                                       ReadinessCheck check) {
  if (opened != nullptr) {
    connection_ = opened;
  } else {
    if (name == nullptr) return;
    const uint32_t number = static_cast<uint32_t>(ParseDeviceNumber(name));
    if (OpenDeviceConnection(number, &temporary_) != kStatusSuccess) return;
    // A constructor left by an exception runs no destructor: the temporary
    // connection is closed here then.
    try {
      if (check != ReadinessCheck::kNone && !Accepted(check, QueryDeviceStatus(temporary_, 0))) return;
    } catch (...) {
      CloseConnection(temporary_);
      temporary_ = nullptr;
      throw;
    }
    connection_ = temporary_;
  }
  locked_ = LockDevice(connection_) == kStatusSuccess;
}

InformationReading::~InformationReading() {
  if (locked_) UnlockDevice(connection_);
  if (temporary_ != nullptr) CloseConnection(temporary_);
}
