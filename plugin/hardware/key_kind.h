// What the signing key and the agreement key differ in, for the operations
// that treat both alike: the size of the public key and the token steps that
// read and make it.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/parameter_block.h"
#include "transport/protocol/token_status.h"

// The host's public-key buffer.
constexpr uint32_t kHostPublicKeySize = 76;

struct KeyKind {
  uint32_t publicKeySize;  // 64 or 72
  TokenStatus (*queryPublicKey)(TokenConnection* connection, uint8_t* destination);
  TokenStatus (*readParametersPart)(TokenConnection* connection, uint32_t first, uint32_t count,
                                    uint8_t destination[kParameterBlockSize]);
  TokenStatus (*cachedParameters)(TokenConnection* connection,
                                  uint8_t destination[kParameterBlockSize]);
  const char* traceLabel;
};

extern const KeyKind kSigningKeyKind;
extern const KeyKind kAgreementKeyKind;

// Reads the kind's public key into a 76-byte scratch (the bytes past the key
// zero), retrying after recovery.
TokenStatus ReadHostPublicKey(TokenConnection* connection, const KeyKind& kind,
                              uint8_t scratch[kHostPublicKeySize]);

// Copies the key into the host's buffer and zeroes it from byte (m + 7) / 8
// to its end; nothing is zeroed when that lies at or past the end.
void DeliverPublicKey(const KeyKind& kind, const uint8_t scratch[kHostPublicKeySize], uint32_t m,
                      uint8_t publicKey[kHostPublicKeySize]);
