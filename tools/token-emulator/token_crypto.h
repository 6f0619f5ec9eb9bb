// The token's crypto commands: random samples, the stored and generated
// values, its substitution tables, the block transform with its key and
// initial vector, the 64 bytes of ReadKeyMaterial, and signing and key
// agreement with its DSTU 4145 key pairs (token_keypairs.h; 26 while the key
// is absent).
//
// Every command but GetRandom needs the login session (21 without it), and
// every reply of theirs goes out enciphered (level 2). GetRandom answers
// enciphered while a session is open and plainly otherwise.
//
// The block transform, as this token does it:
// - its key is the last SetKeyBlock block or the last agreed key (26 before
//   either); each of them, and GetTransformResult, starts a new sequence;
// - a sequence works in 8-byte units after an agreement with option 0xC0,
//   when it begins with SetIv or TransformSealed, on a Transform of 3 or
//   more units, or on one with option bit 0x80 clear whose data past the
//   8-byte units is zero; else in 32-byte units;
// - 8-byte units: GOST 28147-89 under the key (the table of selector 2 once
//   SetDke loaded one). Option bit 0x80 clear: each unit enciphered alone.
//   Set: the units are chained from the initial vector (zero unless SetIv
//   gave one) — Transform enciphers, TransformSealed deciphers — and the
//   closing result is the GOST MAC-32 over the plain units of the sequence;
// - 32-byte units: Kalyna-256/256 ECB; with bit 0x80 set the closing result
//   is the Kalyna MAC-256 over the plain units;
// - the agreed key is Kupyna-256 over the 72-byte shared x and the keying
//   data.
//
// Values: StoreValue and ReadStoredValue address value number & 0x7F (so 128
// and 0 are one value); reading one never stored answers 27.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tools/token-emulator/token_crypto_config.h"

namespace token_emulator {

struct TokenCore;
struct Request;
struct Reply;

// Command codes of the crypto commands.
inline constexpr uint8_t kCmdGetRandom = 0x0A;
inline constexpr uint8_t kCmdGenerateValue = 0x21;
inline constexpr uint8_t kCmdGetTransformResult = 0x22;
inline constexpr uint8_t kCmdKeyAgreement = 0x26;
inline constexpr uint8_t kCmdSign = 0x2C;
inline constexpr uint8_t kCmdTransformSealed = 0x32;
inline constexpr uint8_t kCmdReadStoredValue = 0x36;
inline constexpr uint8_t kCmdReadKeyMaterial = 0x37;
inline constexpr uint8_t kCmdSetDke = 0x3E;
inline constexpr uint8_t kCmdSetKeyBlock = 0x3F;
inline constexpr uint8_t kCmdSetIv = 0x41;
inline constexpr uint8_t kCmdTransform = 0x42;
inline constexpr uint8_t kCmdStoreValue = 0x43;

inline constexpr uint8_t kGenerateValueSinceVersion = 7;

inline constexpr size_t kAgreementMessageSize = 168;
inline constexpr size_t kStoredValueSize = 32;
inline constexpr size_t kStoredValueCount = 128;
inline constexpr size_t kMaxSequenceBytes = 4096;

struct CryptoState {
  CryptoState();
  ~CryptoState();
  CryptoState(const CryptoState&) = delete;
  CryptoState& operator=(const CryptoState&) = delete;

  CryptoConfig config;
  std::mt19937_64 random;
  unsigned samplesSent = 0;
  std::vector<uint8_t> lastSample;

  uint8_t storedValues[kStoredValueCount][kStoredValueSize] = {};
  bool stored[kStoredValueCount] = {};

  uint8_t dke[3][64] = {};
  bool dkeLoaded[3] = {};

  uint8_t transformKey[32] = {};
  bool keySet = false;
  uint8_t iv[8] = {};
  uint8_t chain[8] = {};
  size_t unitSize = 0;  // 0 until the sequence shows it
  bool sequenceStarted = false;
  std::vector<uint8_t> sequencePlain;

  uint8_t signature[144] = {};
  bool signatureReady = false;
  uint8_t message[kAgreementMessageSize] = {};
  size_t messageChunks = 0;

  uint8_t keyMaterial[64] = {};
};

// A made-up signing key of 20 bytes (below the order of every standard
// curve), fixed by the serial number: the emulator program gives it to its
// tokens so that they can sign before key generation exists.
std::vector<uint8_t> SampleSigningKey(uint32_t serial);

// Takes the configuration in (the token's construction).
void ConfigureCrypto(CryptoState& crypto, const CryptoConfig& config);

void RandomBytes(CryptoState& crypto, uint8_t* out, size_t size);

void HandleGetRandom(TokenCore& core, const Request& request, Reply& reply);
void HandleGenerateValue(TokenCore& core, const Request& request, Reply& reply);
void HandleStoreValue(TokenCore& core, const Request& request, Reply& reply);
void HandleReadStoredValue(TokenCore& core, const Request& request, Reply& reply);
void HandleSetDke(TokenCore& core, const Request& request, Reply& reply);
void HandleReadKeyMaterial(TokenCore& core, const Request& request, Reply& reply);
void HandleSetKeyBlock(TokenCore& core, const Request& request, Reply& reply);
void HandleSetIv(TokenCore& core, const Request& request, Reply& reply);
void HandleTransform(TokenCore& core, const Request& request, Reply& reply);
void HandleTransformSealed(TokenCore& core, const Request& request, Reply& reply);
void HandleGetTransformResult(TokenCore& core, const Request& request, Reply& reply);
void HandleSign(TokenCore& core, const Request& request, Reply& reply);
void HandleKeyAgreement(TokenCore& core, const Request& request, Reply& reply);

}  // namespace token_emulator
