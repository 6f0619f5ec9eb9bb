#include "transport/commands/token_sign.h"

#include "transport/channel/chunked_exchange.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

TokenStatus SignOnToken(TokenConnection* connection, const uint8_t hash[kSignHashSize],
                        uint8_t signature[kTokenSignatureSize], uint8_t option) {
  ChunkedCommand command = {};
  command.command = TokenCommand::Sign;
  command.parameter = option;
  command.minimumLevel = kLevelMac;
  command.repeatWhileBusy = true;
  command.fixed = hash;
  command.fixedSize = kSignHashSize;
  command.incoming = signature;
  command.size = kTokenSignatureSize;
  return ExchangeChunksLocked(connection, command);
}
