/*
 * Packs the peer's public key and the keying data into one fixed-size AgreementMessage and sends
 * it as a chunked command. The message is wiped whether or not the exchange succeeds.
 */
#include "transport/commands/token_agreement.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/chunked_exchange.h"
#include "transport/protocol/agreement_message.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

TokenStatus SendAgreementMessage(TokenConnection* connection, const uint8_t* peerPublicKey,
                                 const uint8_t* keyingData, uint32_t keyingDataLength,
                                 uint8_t option) {
  // Must come before the copy and the cast: it bounds the write into keyingData and keeps the
  // one-byte length exact, where 256 would become 0.
  if (keyingDataLength > kKeyingDataCapacity) return kStatusInvalidParameter;
  AgreementMessage message = {};
  std::memcpy(message.peerPublicKey, peerPublicKey, kPeerPublicKeySize);
  message.keyingDataLength = static_cast<uint8_t>(keyingDataLength);
  // keyingData may be null when the length is 0. The unused tail stays zero from the initialiser
  // and is sent too, since the whole structure goes out.
  if (keyingDataLength != 0) std::memcpy(message.keyingData, keyingData, keyingDataLength);

  ChunkedCommand command = {};
  command.command = TokenCommand::KeyAgreement;
  command.parameter = option;
  command.minimumLevel = kLevelMac;
  command.repeatWhileBusy = true;
  command.outgoing = reinterpret_cast<const uint8_t*>(&message);
  command.size = sizeof(message);
  const TokenStatus status = ExchangeChunksLocked(connection, command);
  SecureWipe(&message, sizeof(message));
  return status;
}
