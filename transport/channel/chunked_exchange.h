// Commands that move more than one data field: the exchange is run once per
// chunk, chunk numbers 0, 1, 2, ... ORed into the parameter byte.
#pragma once

#include <cstdint>

#include "transport/protocol/token_command.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

struct ChunkedCommand {
  TokenCommand command;
  uint8_t parameter;     // the chunk number is ORed into it
  uint8_t minimumLevel;  // of every reply
  bool repeatWhileBusy;  // a kStatusBusy sends the same chunk again
  // Sent: each chunk carries the next piece (the whole of `fixed` instead when
  // fixedSize is not 0). Nothing is sent when both are empty.
  const uint8_t* outgoing;
  const uint8_t* fixed;
  uint32_t fixedSize;
  // Received: each chunk's reply data fills the next piece.
  uint8_t* incoming;
  // Bytes moved in all, outgoing or incoming.
  uint32_t size;
};

// Runs the chunks under the session key; the caller holds the reader mutex.
// Each chunk moves min(remaining, payload size) bytes. A failed chunk ends the
// command with its answer; the pieces received until then stay in place.
TokenStatus ExchangeChunks(TokenConnection* connection, const ChunkedCommand& command);

// The same with the reader mutex taken around all chunks: kStatusBusy when it
// is not obtained in time, nothing sent.
TokenStatus ExchangeChunksLocked(TokenConnection* connection, const ChunkedCommand& command);
