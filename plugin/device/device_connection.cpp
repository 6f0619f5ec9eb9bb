#include "plugin/device/device_connection.h"

#include "transport/connection/open_connection.h"

uint32_t OpenDeviceConnection(uint32_t number, TokenConnection** connection) {
  return OpenConnectionById(number, connection);
}
