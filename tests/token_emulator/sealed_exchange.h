// One command to an emulated token, protected and judged the way a host
// does it: the request block is built by hand, protected at its level under
// a 32-byte key (the token's own sealing, which is the same transform with
// the direction byte 1), and the reply is opened under a key of the test's
// choice. Every emulator test that needs protected exchanges goes through
// Call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/token_emulator/command_apdu.h"
#include "tools/token-emulator/emulated_token.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_wire.h"

namespace sealed_exchange {

using Key = std::vector<uint8_t>;  // 32 bytes
inline const Key kZeroKey(32, 0);

struct Result {
  bool replied = false;
  uint8_t level = 0;
  uint8_t status = 0;
  bool opens = false;  // the reply verifies (and is deciphered) under the key it was opened with
  std::vector<uint8_t> data;  // the data field, plain when it opened
};

inline token_emulator::BlockLayout LayoutOf(size_t blockSize) {
  return blockSize == token_emulator::kDstuBlock.size ? token_emulator::kDstuBlock : token_emulator::kGostBlock;
}

// `data` fills the data field from its start (at most the field).
inline Result Call(token_emulator::EmulatedToken& token, size_t blockSize, uint8_t command, uint8_t level,
                   uint8_t parameter, const std::vector<uint8_t>& data, const Key& requestKey,
                   const Key& replyKey) {
  namespace te = token_emulator;
  const te::BlockLayout layout = LayoutOf(blockSize);
  uint8_t block[te::kMaxBlockSize] = {};
  block[0] = te::kDirectionRequest;
  block[te::kCommandOffset] = command;
  block[te::kLevelOffset] = level;
  block[te::kParameterOffset] = parameter;
  std::copy_n(data.begin(), std::min(data.size(), layout.dataSize), block + te::kDataOffset);
  te::SealReply(layout, block, requestKey.data());
  std::vector<uint8_t> apdu = CommandApdu(blockSize, command, level, parameter);
  std::copy(block + 1, block + layout.size, apdu.begin() + 5);

  Result result;
  std::vector<uint8_t> response;
  result.replied = token.Transmit(apdu.data(), apdu.size(), response) && response.size() == layout.size + 1;
  if (!result.replied) return result;
  uint8_t reply[te::kMaxBlockSize] = {};
  reply[0] = te::kDirectionReply;
  std::copy_n(response.begin(), layout.size - 1, reply + 1);
  result.level = reply[te::kLevelOffset];
  result.status = reply[te::kParameterOffset];
  result.opens = te::OpenRequest(layout, reply, replyKey.data());
  result.data.assign(reply + te::kDataOffset, reply + te::kDataOffset + layout.dataSize);
  return result;
}

// The usual case: request and reply under the same key.
inline Result Call(token_emulator::EmulatedToken& token, size_t blockSize, uint8_t command, uint8_t level,
                   uint8_t parameter, const std::vector<uint8_t>& data = {}, const Key& key = kZeroKey) {
  return Call(token, blockSize, command, level, parameter, data, key, key);
}

}  // namespace sealed_exchange
