// An emulated token in a reader of the in-process PC/SC service, and
// connections to it as connection set-up leaves them: serial number, suite
// and version known, attached to the token's session slot. Used by the cache
// tests and by their peer program (a second process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/token_connection.h"

namespace cache_test {

class EmulatedStorage {
 public:
  // `tag` makes the reader's name (and so its reader mutex) the caller's own.
  EmulatedStorage(const token_emulator::TokenConfig& config, const std::string& tag);
  ~EmulatedStorage();
  EmulatedStorage(const EmulatedStorage&) = delete;
  EmulatedStorage& operator=(const EmulatedStorage&) = delete;

  // A new connection on the token's reader, registered in its session slot;
  // logged in: sharing the token's session (opened by the first such).
  // nullptr when it cannot be made.
  TokenConnection* Connect(bool loggedIn);

  token_emulator::EmulatedToken& token() { return token_; }
  size_t Count(uint8_t command) const { return token_.CountCommand(command); }
  // The exchanges since the last ClearLog of the token.
  size_t Exchanges() const { return token_.Log().size(); }

 private:
  token_emulator::EmulatedToken token_;
  fake_pcsc::EmulatedCard card_;
  fake_pcsc::FakePcsc pcsc_;
  uint8_t version_;
  std::vector<TokenConnection*> connections_;
  std::vector<uint8_t> sessionKey_;
  bool sessionOpened_ = false;
};

}  // namespace cache_test
