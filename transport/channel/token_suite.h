// Everything that differs between a token's two suites, in one record chosen
// once from bit 27 of the device flags: the block sizes, the protection pair,
// the ECB cipher under a 32-byte key, the 32-byte hash, the password chain
// and the password commands. Code that serves both suites takes the record
// from SuiteOf and never asks the flag again; the named entry points of each
// suite (ProtectBlockGost, HashKupyna32, ...) stay for callers that name one.
//
// The record sits in channel/, the lowest layer that has all of its parts:
// the block layout comes from protocol/, the protection and the ciphers are
// this layer's, and the hashes with the password chain are plain hashing
// (transport/channel/suite_hashes.h) that login/ builds its exchanges on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/protocol/secure_block.h"
#include "transport/protocol/token_command.h"
#include "transport/protocol/token_status.h"

struct TokenSuite {
  BlockLayout block;
  // Protection of a block and its check, as ProtectBlock / VerifyBlock answer
  // (transport/channel/block_protection.h).
  TokenStatus (*protect)(SecureBlock* block, uint8_t level, const uint8_t* key);
  TokenStatus (*verify)(const uint8_t* key, SecureBlock* block);
  // ECB in place under a 32-byte key, in blocks of cipherBlockSize bytes
  // (transport/channel/key_ciphers.h).
  TokenStatus (*cipher)(const uint8_t key[32], uint8_t* bytes, size_t length, bool encrypt);
  size_t cipherBlockSize;
  // H and the chain to V10000 and K (transport/channel/suite_hashes.h).
  TokenStatus (*hash)(const void* data, size_t length, uint8_t out[32]);
  TokenStatus (*passwordChain)(const char* password, uint8_t value[32], uint8_t* key);
  // The password commands; the DSTU ones carry kDstuVariantBit.
  TokenCommand login;
  TokenCommand format;
  TokenCommand changePassword;
  // Whether the token takes a replacement cipher table (SetDke): only the
  // GOST cipher has one.
  bool takesDke;
};

extern const TokenSuite kGostSuite;
extern const TokenSuite kDstuSuite;

// The suite of a connection's or a device's flags (0: not known yet, GOST).
const TokenSuite& SuiteOf(uint32_t flags);
