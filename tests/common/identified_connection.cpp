#include "tests/common/identified_connection.h"

#include <gtest/gtest.h>

#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"
#include "transport/queries/device_queries.h"

TokenConnection* OpenIdentifiedConnection(uint32_t index, DeviceInfoRecord* info) {
  TokenConnection* connection = OpenReaderContext(index);
  if (connection == nullptr) {
    ADD_FAILURE() << "no token reader " << index;
    return nullptr;
  }
  const TokenStatus status = ReadDeviceInfo(connection, info);
  if (status != kStatusSuccess) {
    ADD_FAILURE() << "device information of reader " << index << ": " << status;
    CloseConnection(connection);
    return nullptr;
  }
  connection->flags = ConnectionFlags(info->flags);
  connection->version = info->version;
  return connection;
}
