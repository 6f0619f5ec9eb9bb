// Protection of command blocks: a MAC over the plain block, and at level 2
// the data field enciphered as well.
//
// GOST suite (64-byte blocks): GOST 28147-89 MAC-32 over all 64 bytes, the
// direction byte as it stands (1 in a request, 2 in a reply) and the MAC
// field zero while it is computed, stored little-endian in bytes 60..63;
// encryption of the data field (bytes 4..59) as seven ECB blocks.
//
// DSTU suite (76-byte blocks): Kalyna-256/256 MAC over the 64 data bytes only
// (the header is not covered), its first 8 bytes stored in bytes 68..75;
// encryption of the data field as two ECB blocks.
//
// The MAC is always taken over the plain data: protection computes it before
// enciphering, verification deciphers before computing it. Every call uses
// fresh cipher contexts of its own and wipes them before it returns.
#pragma once

#include <cstdint>

#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_status.h"

constexpr uint32_t kProtectionKeySize = 32;

// Sets the block's level and adds the protection of that level. Levels other
// than 1 and 2 only set the level byte. Cannot fail.
void ProtectBlockGost(SecureBlock* block, uint8_t level, const uint8_t* key);

// Checks and removes the protection of a reply. kStatusSuccess: level 0 (the
// block is not looked at), or the MAC matches; kStatusCorruptedRequest: a
// level above 2 or a MAC that differs.
// The MAC field is zero afterwards (unless the level was out of range), and a
// level-2 reply stays deciphered even when its MAC fails: its data must then
// not be used.
TokenStatus VerifyBlockGost(const uint8_t* key, SecureBlock* block);

// Sets the block's level and adds the protection. kStatusSuccess;
// kStatusOutOfMemory when there is no memory for the cipher context;
// kStatusInternalFailure when a cipher step refuses. A level above 2 gets the
// MAC but no encryption.
TokenStatus ProtectBlockDstu(SecureBlock* block, const uint8_t* key, uint8_t level);

// Checks and removes the protection of a reply. kStatusSuccess: level 0 (not
// looked at) or the MAC matches; kStatusOutOfMemory: no memory for the cipher
// context; kStatusCorruptedRequest: a level above 2, a MAC that differs or a
// cipher step that refuses. A level-2 reply stays
// deciphered even when its MAC fails.
TokenStatus VerifyBlockDstu(const uint8_t* key, SecureBlock* block);

// The pair of the suite that bit 27 of the device flags chooses
// (transport/channel/token_suite.h).
TokenStatus ProtectBlock(uint32_t flags, SecureBlock* block, uint8_t level, const uint8_t* key);
TokenStatus VerifyBlock(uint32_t flags, const uint8_t* key, SecureBlock* block);
