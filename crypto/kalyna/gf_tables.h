// GF(2^8) arithmetic and the lookup tables shared by the Kalyna cipher and the
// Kupyna hash.
//
// Field: GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D), bit i of a byte is
// the coefficient of x^i. A state column is a 64-bit little-endian word whose
// byte p (the least significant first) is row p.
//
// A table set is 8 tables of 256 64-bit entries, table r for row r. Entry x of
// table r folds the substitution of x (S-box r mod 4) and the multiplication
// by column r of the MDS matrix into one word, so one round of one column is
// eight lookups and seven XORs.
#pragma once

#include <cstdint>

// First rows of the MDS matrix (01 01 05 01 08 06 07 04) and of its inverse
// (AD 95 76 A8 2F 49 D7 CA), each rotated left by one position.
extern const uint8_t MdsVector[8];     // 01 05 01 08 06 07 04 01
extern const uint8_t InvMdsVector[8];  // 95 76 A8 2F 49 D7 CA AD

// The four S-boxes pi0..pi3 of DSTU 7624:2014 (also those of DSTU 7564:2014)
// and their inverse permutations, S-box i at [i][0..255].
extern const uint8_t StandardSBoxSet[4][256];
extern const uint8_t StandardInvSBoxes[4][256];

// Tables built from StandardSBoxSet: exactly what KalynaBuildTables makes.
extern const uint64_t StandardEncTables[8][256];
extern const uint64_t StandardDecTables[8][256];

// The inverse MDS multiplication alone, with no substitution:
// InvMdsTables[r][x] = MdsTableEntry(x, InvMdsVector, r). Shared by every
// Kalyna context whatever its S-box set.
extern const uint64_t InvMdsTables[8][256];

// The field product a * b.
uint8_t GfMul(uint8_t a, uint8_t b);

// One table entry: byte 8*(7-k)..8*(7-k)+7 of *out is s * vector[(r + k) mod 8],
// so byte p of the entry is s times the matrix element of row p, column r.
void MdsTableEntry(uint8_t s, const uint8_t vector[8], uint32_t r, uint64_t* out);

// Rebuilds the inverse S-boxes, the encryption tables and the decryption tables
// from an S-box set. Any 1,024 bytes are accepted; when the S-boxes are not
// permutations, the later of two inputs with the same output wins and entries
// that no input reaches keep what the buffers held.
void KalynaBuildTables(const uint8_t sBoxes[4][256], uint8_t invSBoxesOut[4][256],
                       uint64_t encTablesOut[8][256], uint64_t decTablesOut[8][256]);

// Rebuilds the lookup tables of a Kupyna state from an S-box set; for the
// standard set the result is StandardEncTables.
void KupynaBuildTables(const uint8_t sBoxes[4][256], uint64_t tablesOut[8][256]);
