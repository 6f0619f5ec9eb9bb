#include "tests/transport_login/scripted_token.h"

#include <cstring>

#include "common/byte_order.h"
#include "transport/block_protection.h"
#include "transport/secure_block.h"

namespace {

constexpr uint32_t kDstu = 0x08000000;

}  // namespace

std::vector<uint8_t> ScriptedToken::Answer(const std::vector<uint8_t>& apdu) {
  const size_t size = static_cast<size_t>(apdu.at(4)) + 1;
  const uint32_t blockFlags = size == kDstuBlockSize ? kDstu : 0;
  SecureBlock block{};
  block.bytes[0] = kDirectionRequest;
  std::memcpy(block.bytes + 1, apdu.data() + 5, size - 1);
  requests.emplace_back(block.bytes, block.bytes + size);

  const uint8_t command = block.bytes[1];
  uint8_t* data = BlockData(&block);
  SecureBlock reply{};
  reply.bytes[0] = kDirectionReply;
  reply.bytes[1] = command;
  uint8_t* out = BlockData(&reply);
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
      const Suite blockSuite = blockFlags != 0 ? Suite::kDstu : Suite::kGost;
      const Value32 key = ReferenceHash(blockSuite, storedValue.data(), storedValue.size());
      if (sessionOpen) {
        status = 22;
      } else if (block.bytes[2] != 2) {
        status = 40;
      } else if (VerifyBlock(blockFlags, key.data(), &block) != 0) {
        status = 23;  // protected under another password's key
      } else {
        Value32 received;
        std::memcpy(received.data(), data, 32);
        loginValues.push_back(received);
        if (received != storedValue) status = 23;
      }
      if (loginStatus) status = *loginStatus;
      if (status == 0) {
        for (size_t i = 0; i < 32; ++i) sessionKey[i] = static_cast<uint8_t>(nextKeySeed + 3 * i);
        ++nextKeySeed;
        sessionOpen = true;
        std::memcpy(out, sessionKey.data(), 32);
      }
      reply.bytes[3] = status;
      if (status == 0 || loginStatus) ProtectBlock(blockFlags, &reply, replyLevel, key.data());
      if (wrongMac) BlockMac(&reply, blockFlags)[1] ^= 0x20;
      break;
    }
    case 0x14:
      status = logoutStatus;
      if (status == 0) sessionOpen = false;
      break;
    default:
      status = 20;
  }
  reply.bytes[3] = status;
  std::vector<uint8_t> response(reply.bytes + 1, reply.bytes + size);
  response.push_back(0x90);
  response.push_back(0x00);
  return response;
}
