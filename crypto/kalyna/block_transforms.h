// Encipherment and decipherment of one block in place, one function pair per
// variant. A block is Nb 64-bit columns (2, 4 or 8). Encryption takes the
// round keys K_0..K_t, decryption the keys DK_0..DK_t made from them.
#pragma once

#include <cstdint>

// The S-box argument is part of the common signature: the tables carry the
// substitution and it is not read.
using KalynaEncryptBlockFn = void (*)(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                                      uint64_t* block, const uint64_t* encRoundKeys);
using KalynaDecryptBlockFn = void (*)(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                                      uint64_t* block, const uint64_t* decRoundKeys);

void KalynaEncryptBlock128x128(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                               uint64_t* block, const uint64_t* encRoundKeys);
void KalynaEncryptBlock128x256(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                               uint64_t* block, const uint64_t* encRoundKeys);
void KalynaEncryptBlock256x256(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                               uint64_t* block, const uint64_t* encRoundKeys);
void KalynaEncryptBlock256x512(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                               uint64_t* block, const uint64_t* encRoundKeys);
void KalynaEncryptBlock512x512(const uint8_t sBoxes[4][256], const uint64_t encTables[8][256],
                               uint64_t* block, const uint64_t* encRoundKeys);

void KalynaDecryptBlock128x128(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                               uint64_t* block, const uint64_t* decRoundKeys);
void KalynaDecryptBlock128x256(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                               uint64_t* block, const uint64_t* decRoundKeys);
void KalynaDecryptBlock256x256(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                               uint64_t* block, const uint64_t* decRoundKeys);
void KalynaDecryptBlock256x512(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                               uint64_t* block, const uint64_t* decRoundKeys);
void KalynaDecryptBlock512x512(const uint8_t invSBoxes[4][256], const uint64_t decTables[8][256],
                               uint64_t* block, const uint64_t* decRoundKeys);
