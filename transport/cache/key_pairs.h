// Erasing and generating the token's two key pairs, with the key cache kept
// in step. Each holds the reader mutex from start to end.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/parameter_block.h"
#include "transport/protocol/token_status.h"

// Erases the key on the token (EraseSigningKeyCommand,
// EraseAgreementKeyCommand) and records both of its entries absent. 100 no
// serial number; 24 the reader mutex; the command's failure, after which both
// entries are stale (the token may or may not have erased the key); then the
// cache update's failure (100, 24).
TokenStatus EraseSigningKey(TokenConnection* connection);
TokenStatus EraseAgreementKey(TokenConnection* connection);
// What the device and carrier objects call: the erasures above.
TokenStatus DeleteSigningKey(TokenConnection* connection);
TokenStatus DeleteAgreementKey(TokenConnection* connection);

// Generates the signing key pair from a ParameterBlock (wire form), then
// reads its two entries afresh (invalidate, then the getters without
// destination; the first nonzero answer, 26 included, is the answer).
// Option kGenerateWithAgreementKey also replaces the token's agreement key,
// so both agreement entries become stale. Below version 3 that option takes
// the older path: generation with kGenerateReadableMaterial, the 64 bytes of
// key material read (ReadSealed64), the signing key erased, then the block
// written with the material (WriteParametersWithKey64) and with it followed by
// 8 zero bytes (WriteParametersWithKey72); the material is wiped on every
// exit. A failure part-way is answered at once and leaves the pair's entries
// stale.
TokenStatus GenerateSigningKeys(TokenConnection* connection,
                                const uint8_t block[kParameterBlockSize], uint8_t option);

// Generates the agreement key pair (WriteAgreementParameters with the
// option), then reads its two entries afresh as above.
TokenStatus GenerateAgreementKeys(TokenConnection* connection,
                                  const uint8_t block[kParameterBlockSize], uint8_t option);
