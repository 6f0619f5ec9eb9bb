// The commands that write a key pair's values to the token or erase a key:
// a ParameterBlock (a generation), a block with a public key or key material
// behind it, and the erasure of either key.
//
// None takes the reader mutex: the caller holds it around its sequence.
// Every request goes at level 2 under the session key; a reply at level 0 or
// one that fails verification answers 40 whatever its status. A busy token is
// not waited for: its 24 is the answer. The data bytes of the last chunk past
// the value are zero.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/parameter_block.h"
#include "transport/protocol/token_status.h"

// Options of the generations, ORed with the chunk number. With
// kGenerateWithAgreementKey the signing generation also gives the token an
// agreement key of the same pair; kGenerateReadableMaterial (older tokens)
// keeps the key material readable by ReadSealed64.
constexpr uint8_t kGenerateWithAgreementKey = 0x40;
constexpr uint8_t kGenerateReadableMaterial = 0x80;
constexpr uint8_t kGenerateAgreementKey = 0x20;

// The chunked senders: one block per payload of the value, the parameter
// byte option | chunk. 0 after the last chunk; a failed chunk ends the
// sequence with its answer (2, 4, 24, 40, 100 or the token's status), the
// token then holding part of the value.
// GenerateSigningKey (0x24): the 240-byte block.
TokenStatus WriteSigningParameters(TokenConnection* connection,
                                   const uint8_t block[kParameterBlockSize], uint8_t option);
// GenerateAgreementKey (0x25): the 240-byte block.
TokenStatus WriteAgreementParameters(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize], uint8_t option);
// WriteSigningKey (0x44): the block followed by 64 bytes (304 in all).
TokenStatus WriteParametersWithKey64(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize],
                                     const uint8_t key[kSigningPublicKeySize], uint8_t option);
// WriteAgreementKey (0x45): the block followed by 72 bytes (312 in all).
TokenStatus WriteParametersWithKey72(TokenConnection* connection,
                                     const uint8_t block[kParameterBlockSize],
                                     const uint8_t key[kAgreementPublicKeySize], uint8_t option);

// EraseSigningKey (0x28) and EraseAgreementKey (0x29): parameter 0, no data.
TokenStatus EraseSigningKeyCommand(TokenConnection* connection);
TokenStatus EraseAgreementKeyCommand(TokenConnection* connection);
