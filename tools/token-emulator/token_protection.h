// The token's side of block protection: it checks and deciphers a protected
// request before it acts on it, and seals its reply at the level the reply
// carries, under the key of the login session (all zero while there is none).
//
// GOST-size blocks: the MAC-32 of GOST 28147-89 over the whole 64-byte block,
// the direction byte included (1 for a request, 2 for a reply) and the MAC
// field zero; the 56 data bytes enciphered in ECB at level 2.
// DSTU-size blocks: the Kalyna-256/256 MAC over the 64 data bytes, its first
// 8 bytes in the MAC field; the data enciphered in ECB at level 2.
// The MAC is always that of the plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/token-emulator/token_wire.h"

namespace token_emulator {

inline constexpr size_t kSessionKeySize = 32;

// `block` is the whole block (layout.size bytes, direction byte first) with
// its level at kLevelOffset.

// A request as it came: level 0 passes; level 1 or 2 is checked (level 2
// deciphered first) and passes when its MAC matches; any other level fails.
bool OpenRequest(const BlockLayout& layout, uint8_t* block, const uint8_t* key);

// A reply as it leaves: at level 1 or 2 its MAC is set, at level 2 its data
// enciphered after that. Other levels go out as they are.
void SealReply(const BlockLayout& layout, uint8_t* block, const uint8_t* key);

}  // namespace token_emulator
