// GOST 28147-89 block cipher: simple-replacement mode (ECB) and the 32-bit MAC.
//
// A Gost28147Context serves one operation: zero it, set the S-box table
// (code 2) and the key (code 1), run ECB or one MAC, and wipe it with
// SecureWipe when done, since it holds the key. Every context function
// answers 1 on success and 0 on refusal; a refused call changes nothing.
//
// Table-driven: each round looks up four 32-bit entries of roundTables
// (4 KiB) at indexes taken from the round's input, that is from the data and
// the key. Nothing branches on them, but which cache lines a call touches
// depends on them, so a program on the same machine that watches the cache
// may learn key bits: this code is not constant-time against such an
// attacker. That is accepted for its uses here: the keys are session keys
// that live for one login and keys derived from a password, and what the
// block protection guards against is the reader and the line to the token,
// not a program that shares the processor's caches.
#pragma once

#include <cstddef>
#include <cstdint>

struct Gost28147Context {
  uint32_t keyWords[8];         // K0..K7, key bytes 4i..4i+3 little-endian
  uint32_t roundTables[4][256]; // S-boxes with the rotation by 11 folded in
  uint32_t macN1;               // MAC state; zero at the start and after a read
  uint32_t macN2;
  uint32_t status;              // Gost28147Status marks
};

static_assert(offsetof(Gost28147Context, keyWords) == 0);
static_assert(offsetof(Gost28147Context, roundTables) == 32);
static_assert(offsetof(Gost28147Context, macN1) == 4128);
static_assert(offsetof(Gost28147Context, macN2) == 4132);
static_assert(offsetof(Gost28147Context, status) == 4136);
static_assert(sizeof(Gost28147Context) == 4140);

// Parameter codes of Gost28147SetParam / Gost28147GetParam.
enum Gost28147Param : uint32_t {
  kGost28147ParamKey = 1, // set: 32-byte key
  kGost28147ParamDke = 2, // set: 64-byte packed S-box table (DKE)
  kGost28147ParamMac = 4, // get: the pending MAC, 4 bytes little-endian
};

// Marks in Gost28147Context::status.
enum Gost28147Status : uint32_t {
  kGost28147KeySet = 1u << 0,
  kGost28147TableSet = 1u << 1,
  kGost28147MacPending = 1u << 2,
};

// The packed S-box table every user of the cipher and of the hash sets.
// Byte 16t+n: low nibble = substitute of n for nibble 2t of a word, high
// nibble = substitute of n for nibble 2t+1.
extern const uint8_t DefaultDKE[64];

int Gost28147SetParam(Gost28147Context* context, const void* value, uint32_t code);
int Gost28147GetParam(Gost28147Context* context, void* destination, uint32_t code);

// count 8-byte blocks enciphered / deciphered in place. Need key and table.
int Gost28147EncryptEcb(void* blocks, uint32_t count, Gost28147Context* context);
int Gost28147DecryptEcb(void* blocks, uint32_t count, Gost28147Context* context);

// MAC over length bytes (the last block completed with zero bytes), left
// pending in the context until read with kGost28147ParamMac. Refused while a
// MAC is pending.
int Gost28147Mac(const void* data, uint32_t length, Gost28147Context* context);

// One block in place with the given key words and expanded tables; no checks.
void Gost28147EncryptBlock(uint8_t block[8], const uint32_t keyWords[8], const uint32_t tables[4][256]);
void Gost28147DecryptBlock(uint8_t block[8], const uint32_t keyWords[8], const uint32_t tables[4][256]);

// Expands a packed 64-byte table into the four round tables.
void Gost28147ExpandSBox(const uint8_t dke[64], uint32_t tables[4][256]);
