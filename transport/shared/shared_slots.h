// Slots of the two shared blocks. Every process that opens a token uses the
// same bytes, so these layouts are binding: offsets, widths and sizes never
// change. Integers are little-endian; all processes of a machine share its
// byte order, and the static_assert below pins it.
//
// A slot is free while its serial is 0. Nothing initialises a block: a fresh
// one is all zero, and an existing one is used with whatever it holds. Every
// read and write of a slot is made under the global mutex.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the shared blocks store little-endian integers in place");

constexpr uint32_t kSharedSlotCount = 128;

// One per token in the "Memory" block: the token's login session and the
// caches of its two memory areas.
struct SessionSlot {
  uint32_t serial;                 // 0 = free
  uint32_t sessionUsers;           // connections, in all processes, in the shared session
  uint8_t wrappedSessionKey[32];   // session key enciphered under the password hash
  uint8_t checkValue[32];          // hash of the session key
  uint8_t publicAreaCache[4096];   // first 1,024 bytes only below version 8
  uint8_t privateAreaCache[3072];  // 96 pages
  uint32_t publicLoaded;           // 1 while publicAreaCache holds the public area
  uint32_t privateLoaded;          // 1 while privateAreaCache holds the private area
  uint32_t openConnections;        // open connections to the token, in all processes
};

static_assert(offsetof(SessionSlot, serial) == 0);
static_assert(offsetof(SessionSlot, sessionUsers) == 4);
static_assert(offsetof(SessionSlot, wrappedSessionKey) == 8);
static_assert(offsetof(SessionSlot, checkValue) == 40);
static_assert(offsetof(SessionSlot, publicAreaCache) == 72);
static_assert(offsetof(SessionSlot, privateAreaCache) == 4168);
static_assert(offsetof(SessionSlot, publicLoaded) == 7240);
static_assert(offsetof(SessionSlot, privateLoaded) == 7244);
static_assert(offsetof(SessionSlot, openConnections) == 7248);
static_assert(sizeof(SessionSlot) == 7252);

// One per token in the "KeysMemory" block: the token's key cache. Each value
// has a present flag (the token holds such a key) and a cached flag (the value
// and its present flag are valid).
struct KeyCacheSlot {
  uint32_t serial;  // 0 = free
  uint8_t signingParameters[240];
  uint32_t signingParametersPresent;
  uint32_t signingParametersCached;
  uint8_t signingPublicKey[64];
  uint32_t signingPublicKeyPresent;
  uint32_t signingPublicKeyCached;
  uint8_t agreementParameters[240];
  uint32_t agreementParametersPresent;
  uint32_t agreementParametersCached;
  uint8_t agreementPublicKey[72];
  uint32_t agreementPublicKeyPresent;
  uint32_t agreementPublicKeyCached;
};

static_assert(offsetof(KeyCacheSlot, serial) == 0);
static_assert(offsetof(KeyCacheSlot, signingParameters) == 4);
static_assert(offsetof(KeyCacheSlot, signingParametersPresent) == 244);
static_assert(offsetof(KeyCacheSlot, signingParametersCached) == 248);
static_assert(offsetof(KeyCacheSlot, signingPublicKey) == 252);
static_assert(offsetof(KeyCacheSlot, signingPublicKeyPresent) == 316);
static_assert(offsetof(KeyCacheSlot, signingPublicKeyCached) == 320);
static_assert(offsetof(KeyCacheSlot, agreementParameters) == 324);
static_assert(offsetof(KeyCacheSlot, agreementParametersPresent) == 564);
static_assert(offsetof(KeyCacheSlot, agreementParametersCached) == 568);
static_assert(offsetof(KeyCacheSlot, agreementPublicKey) == 572);
static_assert(offsetof(KeyCacheSlot, agreementPublicKeyPresent) == 644);
static_assert(offsetof(KeyCacheSlot, agreementPublicKeyCached) == 648);
static_assert(sizeof(KeyCacheSlot) == 652);

constexpr uint32_t kSessionBlockSize = kSharedSlotCount * sizeof(SessionSlot);
constexpr uint32_t kKeyCacheBlockSize = kSharedSlotCount * sizeof(KeyCacheSlot);
static_assert(kSessionBlockSize == 928256);
static_assert(kKeyCacheBlockSize == 83456);
