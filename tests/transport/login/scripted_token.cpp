#include "tests/transport/login/scripted_token.h"

#include <cstring>

#include "common/byte_order.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_wire.h"
#include "transport/protocol/token_status.h"

namespace te = token_emulator;

std::vector<uint8_t> ScriptedToken::Answer(const std::vector<uint8_t>& apdu) {
  const size_t size = static_cast<size_t>(apdu.at(4)) + 1;
  const te::BlockLayout& layout = size == te::kDstuBlock.size ? te::kDstuBlock : te::kGostBlock;
  uint8_t block[te::kMaxBlockSize] = {1};
  std::memcpy(block + 1, apdu.data() + 5, size - 1);
  requests.emplace_back(block, block + size);

  const uint8_t command = block[te::kCommandOffset];
  if (echoLogin && (command == 0x01 || command == 0x81)) {
    std::vector<uint8_t> echo(apdu.begin() + 5, apdu.begin() + 5 + (size - 1));
    echo.push_back(0x90);
    echo.push_back(0x00);
    return echo;
  }
  uint8_t* data = block + te::kDataOffset;
  uint8_t reply[te::kMaxBlockSize] = {2, command};
  uint8_t* out = reply + te::kDataOffset;
  uint8_t status = 0;

  switch (command) {
    case 0x0D:
      StoreLe32(out, serial);
      out[5] = version;
      StoreLe32(out + 8, flags);
      break;
    case 0x0C:
    case 0x8C:
      std::memcpy(storedValue.data(), data, 32);
      formatted = true;
      break;
    case 0x01:
    case 0x81: {
      const Suite blockSuite = size == te::kDstuBlock.size ? Suite::kDstu : Suite::kGost;
      const Value32 key = ReferenceHash(blockSuite, storedValue.data(), storedValue.size());
      if (sessionOpen) {
        status = kStatusAlreadyAuthenticated;
      } else if (block[te::kLevelOffset] != 2) {
        status = kStatusCorruptedRequest;
      } else if (!te::OpenRequest(layout, block, key.data())) {
        status = kStatusWrongPassword;  // protected under another password's key
      } else {
        Value32 received;
        std::memcpy(received.data(), data, 32);
        loginValues.push_back(received);
        if (received != storedValue) status = kStatusWrongPassword;
      }
      if (status == kStatusSuccess) {
        for (size_t i = 0; i < 32; ++i) sessionKey[i] = static_cast<uint8_t>(nextKeySeed + 3 * i);
        ++nextKeySeed;
        sessionOpen = true;
        std::memcpy(out, sessionKey.data(), 32);
      }
      if (status == kStatusSuccess) {
        reply[te::kLevelOffset] = replyLevel;
        te::SealReply(layout, reply, key.data());
      }
      break;
    }
    case 0x14:
      status = logoutStatus;
      if (status == kStatusSuccess) sessionOpen = false;
      break;
    default:
      status = kStatusInvalidRequest;
  }
  reply[te::kParameterOffset] = status;
  std::vector<uint8_t> response(reply + 1, reply + size);
  response.push_back(0x90);
  response.push_back(0x00);
  return response;
}
