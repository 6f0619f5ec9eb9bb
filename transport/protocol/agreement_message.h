// What KeyAgreement carries to the token (a wire format).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kPeerPublicKeySize = 72;
constexpr uint32_t kKeyingDataCapacity = 95;

struct AgreementMessage {
  uint8_t peerPublicKey[kPeerPublicKeySize];  // as the caller passes it
  uint8_t keyingDataLength;                   // 0 to kKeyingDataCapacity
  uint8_t keyingData[kKeyingDataCapacity];    // keyingDataLength bytes, then zeros
};

static_assert(offsetof(AgreementMessage, peerPublicKey) == 0);
static_assert(offsetof(AgreementMessage, keyingDataLength) == 72);
static_assert(offsetof(AgreementMessage, keyingData) == 73);
static_assert(sizeof(AgreementMessage) == 168);
