// The connection that a device or carrier object opens by device number.
#pragma once

#include <cstdint>

struct TokenConnection;

// 0 with a set-up connection to the token of that number (a serial number
// or a registered handle's number), or 1 and none
// (OpenConnectionById, transport/connection/open_connection.h).
uint32_t OpenDeviceConnection(uint32_t number, TokenConnection** connection);
