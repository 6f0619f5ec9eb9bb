/*
 * Carries key pair values and erasures to the token by mapping each public function to a command
 * code. A bare block goes straight to SendChunks, while a block with a key is first joined in
 * SendBlockWithKey and then takes the same route. Erasures go through SendErase as a single
 * exchange without data. Nothing is kept between calls, and the results of the channel functions
 * are passed on through AsStatus.
 */
#include "transport/commands/key_pair_writes.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/chunked_exchange.h"
#include "transport/channel/session_exchange.h"
#include "transport/protocol/secure_block.h"

namespace {

TokenStatus SendChunks(TokenConnection* connection, TokenCommand code, const uint8_t* value,
                       uint32_t size, uint8_t option) {
  // The zero initialiser leaves repeatWhileBusy false, so a busy answer ends the sequence here
  // instead of causing the chunk to be sent again.
  ChunkedCommand command = {};
  command.command = code;
  command.parameter = option;
  command.minimumLevel = kLevelMac;
  command.outgoing = value;
  command.size = size;
  return AsStatus(ExchangeChunks(connection, command));
}

// The block with a key behind it, in one buffer that is wiped after the send
// (the key may be key material).
TokenStatus SendBlockWithKey(TokenConnection* connection, TokenCommand code, const uint8_t* block,
                             const uint8_t* key, uint32_t keySize, uint8_t option) {
  // Sized for the larger of the two keys, so keySize must not exceed kAgreementPublicKeySize; both
  // callers pass constants within it. With a 64-byte key the last 8 bytes stay unset, but only 240
  // + 64 = 304 bytes are sent.
  uint8_t value[kParameterBlockSize + kAgreementPublicKeySize];
  std::memcpy(value, block, kParameterBlockSize);
  std::memcpy(value + kParameterBlockSize, key, keySize);
  const TokenStatus status =
      SendChunks(connection, code, value, kParameterBlockSize + keySize, option);
  // The status is held in a variable so that the wipe runs after a failed send as well.
  SecureWipe(value, sizeof(value));
  return status;
}

TokenStatus SendErase(TokenConnection* connection, TokenCommand code) {
  // No data is expected back either, hence the null reply buffer of size 0.
  return AsStatus(ExchangeData(connection, code, 0, nullptr, 0, nullptr, 0, kLevelMac));
}

}  // namespace

TokenStatus WriteSigningParameters(TokenConnection* connection,
                                   const uint8_t block[kParameterBlockSize], uint8_t option) {
  return SendChunks(connection, TokenCommand::GenerateSigningKey, block, kParameterBlockSize,
                    option);
}

TokenStatus WriteAgreementParameters(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize], uint8_t option) {
  return SendChunks(connection, TokenCommand::GenerateAgreementKey, block, kParameterBlockSize,
                    option);
}

TokenStatus WriteParametersWithKey64(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize],
                                     const uint8_t key[kSigningPublicKeySize], uint8_t option) {
  return SendBlockWithKey(connection, TokenCommand::WriteSigningKey, block, key,
                          kSigningPublicKeySize, option);
}

TokenStatus WriteParametersWithKey72(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize],
                                     const uint8_t key[kAgreementPublicKeySize], uint8_t option) {
  return SendBlockWithKey(connection, TokenCommand::WriteAgreementKey, block, key,
                          kAgreementPublicKeySize, option);
}

TokenStatus EraseSigningKeyCommand(TokenConnection* connection) {
  return SendErase(connection, TokenCommand::EraseSigningKey);
}

TokenStatus EraseAgreementKeyCommand(TokenConnection* connection) {
  return SendErase(connection, TokenCommand::EraseAgreementKey);
}
