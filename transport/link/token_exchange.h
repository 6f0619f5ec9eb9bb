// One command block to the token and its reply back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/protocol/secure_block.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// The APDU that carries a block: FF 14 00 00, Lc = block size - 1, the block
// from its byte 1 on, Le = block size + 2.
constexpr uint8_t kBlockApduClass = 0xFF;
constexpr uint8_t kBlockApduInstruction = 0x14;
constexpr size_t kBlockApduHeaderSize = 5;
constexpr size_t kApduBufferSize = 256;

// Sends one prepared block (built and protected by the caller, in the size
// of the connection's suite) and replaces it with the reply, whose direction
// becomes 2. Holds the reader mutex only around the transmission.
// kStatusSuccess: a reply was received (its status byte is the caller's to
// judge); kStatusBusy: the reader mutex was not acquired in time, nothing was
// sent; kStatusSendFailed: the transmission failed, or the response is too
// short to hold a reply block; the block is left as it was.
TokenStatus TransmitBlock(TokenConnection* connection, SecureBlock* block);

// Data bytes per chunk of the commands that move their data in chunks:
// 56 in the GOST suite, 64 in the DSTU suite.
size_t BlockPayloadSize(const TokenConnection* connection);
