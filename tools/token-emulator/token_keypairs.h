// The token's key-pair commands: its signing key and its key-agreement key,
// each with the parameter block of its curve (token_key_pair.h), kept in the
// state file.
//
// Values move in chunks of the block's data field (56 or 64 bytes): chunk i
// carries bytes i x payload on, the last one zero past the value. The chunk
// number sits in the parameter bits below the command's option bits:
// GenerateSigningKey has options 0x40 and 0x80 (chunk = parameter & 0x3F);
// GenerateAgreementKey option 0x20, WriteSigningKey and WriteAgreementKey
// none the token reads (chunk = parameter & 0x1F for all three); the reads
// have no options (chunk = the parameter byte).
//
// - Reads (0x0E signing public key, 64 bytes; 0x0F signing parameters, 240;
//   0x10 agreement public key, 72; 0x11 agreement parameters, 240) need no
//   session: 26 for an absent key, 8 for a chunk past the value. Each chunk
//   is served on its own, in any order (a ranged read starts at chunk 1).
// - Chunked writes (0x24, 0x25: the 240-byte block; 0x44: the block and a
//   64-byte private key; 0x45: the block and a 72-byte private key) need a
//   sealed request within the session (40, 21). Chunk 0 starts the value;
//   every later chunk must follow the chunks received so far under the same
//   command and option, or be the last one again (else 8). The value takes
//   effect after its last chunk; a write broken off part-way changes nothing.
// - A block must name one of the token's curves (token_curves.h): one of the
//   ten standard curves for either key, the 571-bit named set for the
//   agreement key only (its public key needs 72 bytes, the signing one has
//   64); else 34. The block is kept byte for byte and read back as sent.
// - GenerateSigningKey: a fresh pair on the block's curve becomes the
//   signing key; with option 0x40 the same pair is also the agreement key
//   (with the same block). With option 0x80 (the older tokens' path) the
//   fresh private key goes to the key material that ReadKeyMaterial reads
//   (little-endian, zero-padded to 64 bytes) and no key is installed: the
//   host then erases the signing key and writes the pair back with 0x44 and
//   0x45.
// - WriteSigningKey / WriteAgreementKey install the private key sent (a
//   little-endian integer, 1 <= d < n, else 8) with the block sent.
// - EraseSigningKey (0x28) / EraseAgreementKey (0x29): sealed, in the
//   session; the key and its block are gone (0 also when there was none).
// Generation, writes and erases are journalled (operation 3, 2 or 4; detail
// 1 signing, 2 agreement, 3 both). A token without the curve arithmetic
// (the Windows build) answers generation and writes with 20.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/token-emulator/token_key_pair.h"

namespace token_emulator {

struct TokenCore;
struct Request;
struct Reply;

inline constexpr uint8_t kCmdReadSigningPublicKey = 0x0E;
inline constexpr uint8_t kCmdReadSigningParameters = 0x0F;
inline constexpr uint8_t kCmdReadAgreementPublicKey = 0x10;
inline constexpr uint8_t kCmdReadAgreementParameters = 0x11;
inline constexpr uint8_t kCmdGenerateSigningKey = 0x24;
inline constexpr uint8_t kCmdGenerateAgreementKey = 0x25;
inline constexpr uint8_t kCmdEraseSigningKey = 0x28;
inline constexpr uint8_t kCmdEraseAgreementKey = 0x29;
inline constexpr uint8_t kCmdWriteSigningKey = 0x44;
inline constexpr uint8_t kCmdWriteAgreementKey = 0x45;

inline constexpr uint8_t kOptionWithAgreementKey = 0x40;
inline constexpr uint8_t kOptionToKeyMaterial = 0x80;
inline constexpr uint8_t kOptionAgreementGeneration = 0x20;

// Journal operations and details of the key commands.
inline constexpr uint8_t kJournalKeysWritten = 2;
inline constexpr uint8_t kJournalKeysGenerated = 3;
inline constexpr uint8_t kJournalKeysDestroyed = 4;
inline constexpr uint16_t kJournalSigningKey = 1;
inline constexpr uint16_t kJournalAgreementKey = 2;

// The largest value a chunked key write carries: the block and 72 bytes.
inline constexpr size_t kMaxKeyWriteSize = kParameterBlockSize + kPrivateKeySize;

// A chunked key write under way.
struct KeyTransfer {
  KeyTransfer() = default;
  ~KeyTransfer();
  KeyTransfer(const KeyTransfer&) = delete;
  KeyTransfer& operator=(const KeyTransfer&) = delete;
  void Reset();

  uint8_t command = 0;  // 0: none under way
  uint8_t option = 0;
  size_t received = 0;  // chunks in
  uint8_t bytes[kMaxKeyWriteSize] = {};
};

void HandleReadKeyValue(TokenCore& core, const Request& request, Reply& reply);
void HandleKeyWrite(TokenCore& core, const Request& request, Reply& reply);
void HandleEraseKey(TokenCore& core, const Request& request, Reply& reply);

}  // namespace token_emulator
