#include "plugin/device_connection.h"

#include "transport/token_status.h"

uint32_t OpenDeviceConnection(uint32_t, TokenConnection** connection) {
  *connection = nullptr;
  return kStatusNotFound;
}
