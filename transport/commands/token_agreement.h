// Agreeing a key on the token: the reader mutex is held from before the
// first chunk to after the last, and a chunk is sent again while the token
// answers kStatusBusy (at most kBusyRepeatLimit times, 10 ms apart).
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/agreement_message.h"
#include "transport/protocol/token_status.h"

// Option of KeyAgreement: the agreed key drives 8-byte transform units.
constexpr uint8_t kAgreementOptionTransform64 = 0xC0;

// Agrees a key with a peer's 72-byte public key and keying data on the token:
// KeyAgreement in three chunks of the message. kStatusInvalidParameter when
// the keying data is longer than 95 bytes (refused before the reader mutex is
// taken, nothing sent); otherwise as SignOnToken (token_sign.h).
TokenStatus SendAgreementMessage(TokenConnection* connection, const uint8_t* peerPublicKey,
                                 const uint8_t* keyingData, uint32_t keyingDataLength,
                                 uint8_t option);
