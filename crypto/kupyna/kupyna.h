// Kupyna hash (DSTU 7564:2014) over bit strings.
//
// Create a context, set the hash size with code 2 (this starts a hash), feed
// the message with any number of updates, finish, read the value with get
// code 3, free. Operations other than creation and release answer 1 for
// success and 0 for failure.
//
// Input is a bit string: bit k is bit 7 - (k mod 8) of byte k div 8, so the
// first bit is the most significant bit of the first byte. An update may end
// inside a byte; its remaining low bits are ignored and the next update
// continues right after the last bit taken.
//
// Table-driven, like Kalyna: each round looks up 64-bit entries of eight
// 256-entry tables at indexes taken from the state, so the cache lines a
// hash touches depend on the message (a password, a password value, a
// session key). Not constant-time against a program on the same machine
// that watches the cache; accepted for the reason given in
// crypto/gost/gost28147.h.
#pragma once

#include <cstdint>

struct KupynaContext;

// Set-parameter codes.
enum : uint32_t {
  kKupynaParamSBoxes = 1,    // value: 1,024-byte S-box set; rebuilds the tables
  kKupynaParamHashBits = 2,  // value: u32 hash size in bits (multiple of 8, at most 512)
  kKupynaParamPadOnly = 4,   // value not read: pads the message so far, hash stays open
};

// Get-parameter codes (code 2, the hash size, as above).
enum : uint32_t {
  kKupynaParamValue = 3,  // hashBits / 8 bytes, once the hash is finished
};

// A new context with the standard S-box set and tables, or nullptr when memory is short.
KupynaContext* KupynaNew();

// Overwrites the context with zeros and releases it; nullptr is ignored.
void KupynaFree(KupynaContext* context);

int KupynaSetParam(KupynaContext* context, const void* value, uint32_t code);
int KupynaGetParam(KupynaContext* context, void* destination, uint32_t code);

// Absorbs the first lengthHigh * 2^32 + lengthLow bits of data.
int KupynaUpdate(const void* data, uint32_t lengthLow, uint32_t lengthHigh, KupynaContext* context);

// Pads, applies the output transformation and keeps the value for get code 3.
int KupynaFinal(KupynaContext* context);
