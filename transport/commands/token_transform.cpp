#include "transport/commands/token_transform.h"

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "transport/protocol/secure_block.h"
#include "transport/channel/session_exchange.h"
#include "transport/protocol/token_status.h"

namespace {

TokenStatus TransformUnits(TokenConnection* connection, TokenCommand command, uint8_t* units,
                           uint32_t count, uint32_t unitSize, uint32_t maxCount, uint8_t option,
                           uint8_t minimumLevel) {
  if (count == 0 || count > maxCount) return kStatusInvalidParameter;
  const uint32_t size = count * unitSize;
  return ExchangeData(connection, command, static_cast<uint8_t>(option | count), units, size,
                      units, size, minimumLevel);
}

}  // namespace

uint32_t MaxTransformUnits64(const TokenConnection* connection) {
  return static_cast<uint32_t>(SecureBlockDataSize(connection->flags)) / kTransformUnit64;
}

uint32_t MaxTransformUnits256(const TokenConnection* connection) {
  return static_cast<uint32_t>(SecureBlockDataSize(connection->flags)) / kTransformUnit256;
}

TokenStatus SetKeyBlock32(TokenConnection* connection, const uint8_t block[kKeyBlockSize]) {
  return ExchangeData(connection, TokenCommand::SetKeyBlock, 0, block, kKeyBlockSize, nullptr, 0,
                      kLevelMac);
}

TokenStatus SetInitialVector(TokenConnection* connection, const uint8_t iv[kInitialVectorSize]) {
  return ExchangeData(connection, TokenCommand::SetIv, 0, iv, kInitialVectorSize, nullptr, 0,
                      kLevelMac);
}

TokenStatus ReadTransformResult64(TokenConnection* connection, uint32_t* result) {
  uint8_t bytes[4];
  const TokenStatus status = ExchangeData(connection, TokenCommand::GetTransformResult, 0, nullptr,
                                       0, bytes, sizeof(bytes), kLevelMac);
  if (status == kStatusSuccess) *result = LoadLe32(bytes);
  SecureWipe(bytes, sizeof(bytes));
  return status;
}

TokenStatus ReadTransformResult256(TokenConnection* connection, uint8_t result[32]) {
  return ExchangeData(connection, TokenCommand::GetTransformResult, 0, nullptr, 0, result, 32,
                      kLevelMac);
}

TokenStatus TokenTransform64(TokenConnection* connection, uint8_t* units, uint32_t count,
                             uint8_t option) {
  return TransformUnits(connection, TokenCommand::Transform, units, count, kTransformUnit64,
                        MaxTransformUnits64(connection), option, kLevelMac);
}

TokenStatus TokenTransformSealed64(TokenConnection* connection, uint8_t* units, uint32_t count,
                                   uint8_t option) {
  return TransformUnits(connection, TokenCommand::TransformSealed, units, count,
                        kTransformUnit64, MaxTransformUnits64(connection), option,
                        kLevelMacAndEncryption);
}

TokenStatus TokenTransform256(TokenConnection* connection, uint8_t* units, uint32_t count,
                              uint8_t option) {
  return TransformUnits(connection, TokenCommand::Transform, units, count, kTransformUnit256,
                        MaxTransformUnits256(connection), option, kLevelMac);
}
