// Wrapping a 32-byte key under the key agreed on the token, in two forms.
//
// 44 bytes (8-byte units): IV = 8 random bytes from the token; ICV =
// TokenMac64(K); T2 = IV ‖ CFB-64 of K ‖ ICV under IV; the wrap is the CFB-64
// encryption of T2 in reversed byte order under kWrapIv44.
// 96 bytes (32-byte units): IV = 32 random bytes; H = TokenHash256(K); T2 =
// IV ‖ CFB-256 of K ‖ H under IV; the wrap is the CFB-256 encryption of T2
// in reversed byte order under kWrapIv96.
// Every CFB, MAC and hash step uses option 0x40; the token's transform key
// must have been set by a key agreement (or a key block) just before.
//
// Each takes the reader mutex itself and holds it from the first command to
// the last (re-entrant: the caller usually holds it around the agreement
// too). Each answers kStatusSuccess; kStatusInvalidParameter for a missing
// connection, key or wrap, before the mutex is taken; kStatusBusy when the
// mutex is not acquired in time; kStatusInvalidChecksum when an unwrap's
// check value differs; otherwise the first failing command's status,
// unchanged, with no step repeated.
//
// Outputs are written on success only: a failed wrap leaves the wrap buffer
// as it was, a failed or refused unwrap the key buffer. Key and wrap may be
// the same memory. Every intermediate is wiped on every way out.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kWrappedKeySize = 32;
constexpr uint32_t kKeyWrap44Size = 44;
constexpr uint32_t kKeyWrap96Size = 96;

// The fixed outer IVs, the same for wrapping and unwrapping.
inline constexpr uint8_t kWrapIv44[8] = {0x4A, 0xDD, 0xA2, 0x2C, 0x79, 0xE8, 0x21, 0x05};
inline constexpr uint8_t kWrapIv96[32] = {
    0x3B, 0x8E, 0x52, 0xC0, 0x17, 0xF9, 0xA4, 0x6D, 0x0B, 0x95, 0xE2, 0x48, 0x7C, 0x31, 0xDA, 0x06,
    0xB4, 0x59, 0x2F, 0xE7, 0x83, 0x1C, 0x6A, 0xD0, 0x45, 0xF2, 0x9B, 0x27, 0xC8, 0x0E, 0x71, 0xBD};

TokenStatus TokenWrapKey44(TokenConnection* connection, const uint8_t key[kWrappedKeySize],
                           uint8_t wrapped[kKeyWrap44Size]);
TokenStatus TokenUnwrapKey44(TokenConnection* connection, const uint8_t wrapped[kKeyWrap44Size],
                             uint8_t key[kWrappedKeySize]);

TokenStatus TokenWrapKey96(TokenConnection* connection, const uint8_t key[kWrappedKeySize],
                           uint8_t wrapped[kKeyWrap96Size]);
TokenStatus TokenUnwrapKey96(TokenConnection* connection, const uint8_t wrapped[kKeyWrap96Size],
                             uint8_t key[kWrappedKeySize]);
