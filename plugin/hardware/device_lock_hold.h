// The reader mutex of a connection held for one sequence of token steps,
// released on every way out.
#pragma once

#include "transport/link/device_lock.h"
#include "transport/link/token_connection.h"

class DeviceLockHold {
 public:
  explicit DeviceLockHold(TokenConnection* connection)
      : connection_(connection), held_(LockDevice(connection) == kStatusSuccess) {}
  ~DeviceLockHold() {
    if (held_) UnlockDevice(connection_);
  }
  DeviceLockHold(const DeviceLockHold&) = delete;
  DeviceLockHold& operator=(const DeviceLockHold&) = delete;

  bool held() const { return held_; }

 private:
  TokenConnection* connection_;
  bool held_;
};
