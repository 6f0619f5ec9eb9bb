#include "plugin/device/device_connection.h"

#include "transport/protocol/token_status.h"

uint32_t OpenDeviceConnection(uint32_t, TokenConnection** connection) {
  *connection = nullptr;
  return kStatusNotFound;
}
