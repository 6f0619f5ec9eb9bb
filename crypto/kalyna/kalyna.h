// Kalyna block cipher (DSTU 7624:2014): the five block/key variants 128/128,
// 128/256, 256/256, 256/512 and 512/512, ECB, a MAC over bit strings and a
// counter start, driven through a context and small integer parameter codes.
//
// Every function answers 1 for success and 0 for failure.
//
// Table-driven: a round is eight lookups per column in 2 KiB tables of
// 64-bit entries (the S-boxes and the MDS multiplication folded together),
// indexed by bytes of the state, that is of the data and the key. Which
// cache lines a call touches therefore depends on secrets: not constant-time
// against a program on the same machine that watches the cache. Accepted for
// the same reason as GOST's (crypto/gost/gost28147.h): session keys and
// password-derived keys on the user's own machine.
#pragma once

#include <cstdint>

struct KalynaContext;

// Parameter codes of KalynaSetParam (S) and KalynaGetParam (G). Lengths are
// u32 values in bits.
enum KalynaParam : uint32_t {
  kKalynaParamSBoxes = 1,        // S: 1,024-byte S-box set
  kKalynaParamBlockBits = 2,     // S, G: block length
  kKalynaParamKeyBits = 3,       // S, G: key length
  kKalynaParamKey = 4,           // S: the key
  kKalynaParamIv = 5,            // S: the IV
  kKalynaParamMacBits = 6,       // S: MAC length
  kKalynaParamMac = 7,           // S: the expected MAC; G: the MAC
  kKalynaParamEncRoundKeys = 8,  // G: encryption round keys
  kKalynaParamDecRoundKeys = 9,  // G: decryption round keys
  kKalynaParamImageSize = 10,    // G: the context image's size (u32)
  kKalynaParamImage = 11,        // S, G: the context image (37,696 bytes)
  kKalynaParamCounterStart = 12, // S: counter start (u64)
};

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
