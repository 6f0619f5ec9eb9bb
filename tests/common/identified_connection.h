// "Connect, read the device information, keep its flags and version": what
// connection set-up leaves behind, for the tests that start from there.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/device_info.h"

// A connection on the token reader of that index that knows its token's
// suite and version, from a first read of the device information in the
// GOST size; the record read into *info. Fails the calling test and answers
// nullptr (nothing left open) when the reader or the read fails.
TokenConnection* OpenIdentifiedConnection(uint32_t index, DeviceInfoRecord* info);
