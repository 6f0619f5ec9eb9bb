// Kalyna block cipher (DSTU 7624:2014): the five block/key variants 128/128,
// 128/256, 256/256, 256/512 and 512/512, ECB, a MAC over bit strings and a
// counter start, driven through a context and small integer parameter codes.
//
// Every function answers 1 for success and 0 for failure.
//
// Set codes: 1 S-box set (1,024 bytes), 2 block length in bits (u32),
// 3 key length in bits (u32), 4 key, 5 IV, 6 MAC length in bits (u32),
// 7 expected MAC, 11 context image (37,696 bytes), 12 counter start (u64).
// Get codes: 2 block length, 3 key length, 7 MAC, 8 encryption round keys,
// 9 decryption round keys, 10 image size (u32), 11 context image.
#pragma once

#include <cstdint>

struct KalynaContext;

// A zeroed context holding the standard S-boxes and tables; none when memory is short.
KalynaContext* KalynaNew();

// Overwrites the whole context with zeros and releases it; none is ignored.
void KalynaFree(KalynaContext* context);

int KalynaSetParam(KalynaContext* context, const void* value, uint32_t code);
int KalynaGetParam(KalynaContext* context, void* destination, uint32_t code);

// ECB in place over count consecutive blocks of the context's block size.
int KalynaEncryptEcb(void* blocks, uint32_t count, KalynaContext* context);
int KalynaDecryptEcb(void* blocks, uint32_t count, KalynaContext* context);

// MAC over the first bitLength bits of data (most significant bit of each byte
// first); the value stays in the context and is read with get code 7.
int KalynaMac(const void* data, uint64_t bitLength, KalynaContext* context);
