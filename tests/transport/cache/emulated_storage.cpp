#include "tests/transport/cache/emulated_storage.h"

#include <cstring>

#include "tools/token-emulator/emulated_token.h"
#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"

namespace cache_test {

EmulatedStorage::EmulatedStorage(const token_emulator::TokenConfig& config, const std::string& tag)
    : token_(config), card_(token_), version_(config.version) {
  pcsc_.AddReader("ZVT V.Tok Nerit-1C cache " + tag, &card_);
  sessionKey_.resize(kSessionKeySize);
  for (size_t i = 0; i < sessionKey_.size(); ++i)
    sessionKey_[i] = static_cast<uint8_t>(0x5A + 7 * i);
}

EmulatedStorage::~EmulatedStorage() {
  for (TokenConnection* connection : connections_) CloseConnection(connection);
}

TokenConnection* EmulatedStorage::Connect(bool loggedIn) {
  TokenConnection* connection = OpenReaderContext(0);
  if (connection == nullptr) return nullptr;
  connections_.push_back(connection);
  connection->serial = token_.Serial();
  connection->flags = token_.ReportedFlags() & kDstuSuiteFlag;
  connection->version = version_;
  if (RegisterOpen(connection) != 0) return nullptr;
  if (loggedIn) {
    if (!sessionOpened_) token_.OpenSession(sessionKey_.data());
    sessionOpened_ = true;
    std::memcpy(connection->sessionKey, sessionKey_.data(), kSessionKeySize);
    connection->sessionOpen = 1;
  }
  return connection;
}

}  // namespace cache_test
