// Signing a hash and agreeing a key on the token. Both hold the reader mutex
// from before the first chunk to after the last, and send a chunk again while
// the token answers 24 (at most kBusyRepeatLimit times, 10 ms apart).
#pragma once

#include <cstdint>

#include "transport/agreement_message.h"
#include "transport/token_connection.h"

constexpr uint32_t kSignHashSize = 32;
constexpr uint32_t kTokenSignatureSize = 144;

// Option bit of Sign and KeyAgreement.
constexpr uint8_t kSignOptionCurveMarked = 0x80;
constexpr uint8_t kAgreementOptionTransform64 = 0xC0;

// Signs a 32-byte hash: Sign in three chunks, the whole hash in each, the
// 144-byte signature in one payload-sized piece per chunk. 0; 24 reader
// mutex or a token that stays busy; 2; 4 or 100 protection; 40 a reply below
// level 1 or failing verification; the token's status. After a failed chunk
// the pieces received before it stay in `signature`.
uint32_t SignOnToken(TokenConnection* connection, const uint8_t hash[kSignHashSize],
                     uint8_t signature[kTokenSignatureSize], uint8_t option);

// Agrees a key with a peer's 72-byte public key and keying data on the token:
// KeyAgreement in three chunks of the message. 8 when the keying data is
// longer than 95 bytes (refused before the reader mutex is taken, nothing
// sent); otherwise as SignOnToken.
uint32_t SendAgreementMessage(TokenConnection* connection, const uint8_t* peerPublicKey,
                              const uint8_t* keyingData, uint32_t keyingDataLength,
                              uint8_t option);
