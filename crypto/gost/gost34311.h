// GOST 34.311-95 hash (256 bits) over GOST 28147-89.
//
// A Gost34311Context: zero it, set the S-box table (code 1), start a hash
// (code 2, optional 32-byte start vector), update, finish, read the value
// (code 2). Wipe it with SecureWipe when done: it held the message. Every
// function answers 1 on success and 0 on refusal; a refused call changes
// nothing.
//
// Values of 32 bytes are 256-bit little-endian numbers (byte 0 least
// significant).
//
// Table-driven, through the GOST 28147-89 round tables: the step function
// enciphers with keys derived from the message, so the cache lines it
// touches depend on the message (a password, a password value, a session
// key). Not constant-time against a program on the same machine that
// watches the cache; see crypto/gost/gost28147.h for why that is accepted.
#pragma once

#include <cstddef>
#include <cstdint>

// Working storage of the step function, kept in the context so that nothing
// derived from the message stays behind on the stack.
struct Gost34311Scratch {
  uint32_t u[8];    // U, as eight little-endian words
  uint32_t v[8];    // V, likewise
  uint8_t s[32];    // the copy of H enciphered quarter by quarter into S
  uint16_t mix[16]; // ring of sixteen 16-bit words for the output stage
  uint32_t pairKey[8]; // key words of the quarter enciphered beside stepKey's
};

static_assert(offsetof(Gost34311Scratch, u) == 0);
static_assert(offsetof(Gost34311Scratch, v) == 32);
static_assert(offsetof(Gost34311Scratch, s) == 64);
static_assert(offsetof(Gost34311Scratch, mix) == 96);
static_assert(offsetof(Gost34311Scratch, pairKey) == 128);
static_assert(sizeof(Gost34311Scratch) == 160);

struct Gost34311Context {
  uint32_t roundTables[4][256]; // the S-box table expanded as for the cipher
  uint8_t hashValue[32];        // chaining value H; the hash after the final step
  uint32_t pendingCount;        // bytes waiting in blockBuffer (0..31)
  uint8_t lengthBlock[32];      // message length in bits (first 8 bytes used)
  uint8_t checksum[32];         // sum modulo 2^256 of the blocks hashed
  Gost34311Scratch stepScratch;
  uint8_t blockBuffer[32];      // pending bytes, zero bytes behind them
  uint32_t stepKey[8];          // key words of the current encryption
  uint32_t status;              // Gost34311Status marks
};

static_assert(offsetof(Gost34311Context, roundTables) == 0);
static_assert(offsetof(Gost34311Context, hashValue) == 4096);
static_assert(offsetof(Gost34311Context, pendingCount) == 4128);
static_assert(offsetof(Gost34311Context, lengthBlock) == 4132);
static_assert(offsetof(Gost34311Context, checksum) == 4164);
static_assert(offsetof(Gost34311Context, stepScratch) == 4196);
static_assert(offsetof(Gost34311Context, blockBuffer) == 4356);
static_assert(offsetof(Gost34311Context, stepKey) == 4388);
static_assert(offsetof(Gost34311Context, status) == 4420);
static_assert(sizeof(Gost34311Context) == 4424);

// Parameter codes of Gost34311SetParam / Gost34311GetParam.
enum Gost34311Param : uint32_t {
  kGost34311ParamDke = 1,  // set: 64-byte packed S-box table (DKE)
  kGost34311ParamHash = 2, // set: start a hash (value: start vector or none); get: the hash
};

// Marks in Gost34311Context::status.
enum Gost34311Status : uint32_t {
  kGost34311TableSet = 1u << 0,
  kGost34311Finished = 1u << 1,
};

int Gost34311SetParam(Gost34311Context* context, const void* value, uint32_t code);
int Gost34311GetParam(Gost34311Context* context, void* destination, uint32_t code);

// Adds length bytes to the message. An update of 0 bytes with nothing
// pending hashes one block of 32 zero bytes (the empty message of the
// password chain relies on it); with bytes pending it adds nothing.
int Gost34311Update(const void* data, uint32_t length, Gost34311Context* context);
int Gost34311Final(Gost34311Context* context);

// Internal steps, exposed for the tests.
// H := f(H, M) with the context's tables, stepScratch and stepKey. M must not
// overlap H or the context's working storage.
void Gost34311Step(uint8_t hash[32], const uint8_t message[32], Gost34311Context* context);
// Output stage of the step: H := psi^61(H ^ psi(M ^ psi^12(S))), S taken from
// stepScratch.s.
void Gost34311Mix(uint8_t hash[32], const uint8_t message[32], Gost34311Context* context);
// a := a + b modulo 2^256.
void Gost34311AddSum(uint8_t a[32], const uint8_t b[32]);
