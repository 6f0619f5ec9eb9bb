// Serves emulated tokens on the reader link (reader_link.h): one listening
// Unix socket per token, any number of clients per socket. Linux only.
#pragma once

#include <csignal>
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "tools/token-emulator/emulated_token.h"

namespace token_emulator {

struct ServedToken {
  std::string socketPath;
  std::unique_ptr<EmulatedToken> token;
};

// Answers one request payload for a token; an unknown or malformed request
// gets an empty reply.
std::vector<uint8_t> AnswerLinkRequest(EmulatedToken& token, const std::vector<uint8_t>& request);

// Binds every socket (replacing stale socket files), then calls `ready`, and
// serves until `stop` becomes nonzero; the socket files are removed on the
// way out. Answers false with a reason when a socket cannot be set up.
bool ServeTokens(std::vector<ServedToken>& tokens, const volatile std::sig_atomic_t& stop,
                 void (*ready)(), std::string& error);

}  // namespace token_emulator
