#include "transport/commands/token_values.h"

#include "transport/protocol/secure_block.h"
#include "transport/channel/session_exchange.h"
#include "transport/protocol/token_status.h"
#include "transport/protocol/version_gates.h"

TokenStatus GenerateTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize]) {
  if (!HasGenerateValue(connection->version)) return kStatusInvalidRequest;
  return ExchangeData(connection, TokenCommand::GenerateValue, 0, nullptr, 0, value,
                      kTokenValueSize, kLevelMac);
}

TokenStatus StoreTokenValue(TokenConnection* connection, const uint8_t value[kTokenValueSize],
                            uint8_t number) {
  return ExchangeData(connection, TokenCommand::StoreValue, number, value, kTokenValueSize,
                      nullptr, 0, kLevelMac);
}

TokenStatus ReadTokenValue(TokenConnection* connection, uint8_t value[kTokenValueSize],
                           uint8_t number) {
  return ExchangeData(connection, TokenCommand::ReadStoredValue, number, nullptr, 0, value,
                      kTokenValueSize, kLevelMac);
}
