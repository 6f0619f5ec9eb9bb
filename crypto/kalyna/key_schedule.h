// Round keys, one function pair per variant. The key is Nk 64-bit words, the
// round keys K_0..K_t are t + 1 keys of Nb words one after another; nothing
// behind the last key is written. The decryption keys DK_0..DK_t are K_0 and
// K_t unchanged and the inverse mixing of each inner key.
#pragma once

#include <cstdint>

using KalynaExpandKeyFn = void (*)(const uint64_t encTables[8][256], const uint64_t* key,
                                   uint64_t* roundKeysOut);
using KalynaDecryptKeysFn = void (*)(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);

void KalynaExpandKey128x128(const uint64_t encTables[8][256], const uint64_t* key, uint64_t* roundKeysOut);
void KalynaExpandKey128x256(const uint64_t encTables[8][256], const uint64_t* key, uint64_t* roundKeysOut);
void KalynaExpandKey256x256(const uint64_t encTables[8][256], const uint64_t* key, uint64_t* roundKeysOut);
void KalynaExpandKey256x512(const uint64_t encTables[8][256], const uint64_t* key, uint64_t* roundKeysOut);
void KalynaExpandKey512x512(const uint64_t encTables[8][256], const uint64_t* key, uint64_t* roundKeysOut);

void KalynaDecryptKeys128x128(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);
void KalynaDecryptKeys128x256(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);
void KalynaDecryptKeys256x256(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);
void KalynaDecryptKeys256x512(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);
void KalynaDecryptKeys512x512(const uint64_t* encRoundKeys, uint64_t* decRoundKeysOut);
