/*
 * Plays the token's end of the session protocol inside the test process. The constructor registers
 * a reader under a fresh name, opens a connection on it and writes the flags, version and session
 * key straight into that connection, so no key exchange runs. Each block the commands send then
 * arrives in Answer, which verifies it, records it, asks the handler for a reply and protects that
 * reply. Both ends use the connection's own session key, so they cannot disagree about it.
 */
#include "tests/transport/commands/scripted_session_token.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "transport/channel/block_protection.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_exchange.h"
#include "transport/link/token_reader.h"

namespace crypto_test {

namespace {

std::string UniqueReaderName() {
  static int counter = 0;
  return "ZVT V.Tok Nerit-1C crypto " +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + " " +
         std::to_string(++counter);
}

}  // namespace

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  // Arithmetic wraps at 256: for seed 0x10, byte 8 is 16 + 104 + 1 = 121, or 0x79.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 13 * i + (i >> 3));
  return bytes;
}

SessionToken::SessionToken(uint32_t flags, uint8_t version, bool sessionOpen)
    : card_([this](const std::vector<uint8_t>& apdu) { return Answer(apdu); }) {
  const std::string reader = UniqueReaderName();
  char name[kReaderMutexNameSize];
  mutexName_ = BuildReaderMutexName(name, reader.c_str());
  pcsc_.AddReader(reader, &card_);
  connection_ = OpenReaderContext(0);
  // A failed open leaves connection() null, which a test can assert before using the token.
  if (connection_ == nullptr) return;
  connection_->flags = flags;
  connection_->version = version;
  connection_->sessionOpen = sessionOpen ? 1 : 0;
  const std::vector<uint8_t> key = Pattern(kSessionKeySize, 0x5B);
  std::memcpy(connection_->sessionKey, key.data(), key.size());
}

SessionToken::~SessionToken() { CloseConnection(connection_); }

size_t SessionToken::payload() const { return SecureBlockDataSize(connection_->flags); }

std::vector<uint8_t> SessionToken::Answer(const std::vector<uint8_t>& apdu) {
  // The direction byte is not transmitted, so the length at index 4 is the block size less one; it
  // alone tells the suites apart.
  const uint32_t flags = apdu.size() > 4 && apdu[4] == kDstuBlockSize - 1 ? kDstu : kGost;
  const size_t size = SecureBlockSize(flags);
  if (apdu.size() < kBlockApduHeaderSize + size - 1) return {};
  SecureBlock block = {};
  block.bytes[0] = kDirectionRequest;
  std::memcpy(block.bytes + 1, apdu.data() + kBlockApduHeaderSize, size - 1);

  // The token checks a request as the plug-in checks a reply: the direction
  // byte it was protected with is 1.
  Request request;
  request.command = block.bytes[1];
  request.level = block.bytes[2];
  request.parameter = block.bytes[3];
  request.macOk = VerifyBlock(flags, connection_->sessionKey, &block) == 0;
  request.data.assign(BlockData(&block), BlockData(&block) + SecureBlockDataSize(flags));
  requests_.push_back(request);

  // The request is already recorded, so the first index is 0. Without a handler the reply is
  // status 0 at level 2 with zero data.
  const Reply reply = handler_ ? handler_(request, requests_.size() - 1) : Reply{};
  std::memset(block.bytes, 0, sizeof(block.bytes));
  block.bytes[0] = kDirectionReply;
  block.bytes[1] = request.command;
  block.bytes[3] = reply.status;
  std::copy_n(reply.data.begin(), std::min(reply.data.size(), SecureBlockDataSize(flags)),
              BlockData(&block));
  ProtectBlock(flags, &block, reply.level, connection_->sessionKey);
  if (reply.badMac) BlockMac(&block, flags)[0] ^= 0x01;

  std::vector<uint8_t> response(block.bytes + 1, block.bytes + size);
  response.push_back(0x90);
  response.push_back(0x00);
  return response;
}

}  // namespace crypto_test
