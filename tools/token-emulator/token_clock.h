// The token's clock: GetTime and SetTime, from firmware version 9, without a
// session.
//
// The clock is a 32-bit count of seconds. It stands still unless the token
// is configured to let it run (TokenConfig::clock, clockRuns): tests set it
// to a value and read exactly that value back; a running clock counts on
// from the last value it was given. Neither the value nor the mode is kept
// in the state file: a restarted token starts from its config again.
//
// - GetTime: status 0, the time as a little-endian u32 in data bytes 0..3.
// - SetTime: takes data bytes 0..3 as the new time; status 0.
// Both answer at level 0 to a plain request (the host does not verify
// them); a protected one is answered sealed, as every protected request.
#pragma once

#include <chrono>
#include <cstdint>

namespace token_emulator {

struct TokenCore;
struct Request;
struct Reply;

inline constexpr uint8_t kCmdGetTime = 0x02;
inline constexpr uint8_t kCmdSetTime = 0x03;
inline constexpr uint8_t kClockSinceVersion = 9;

class TokenClock {
 public:
  void Configure(uint32_t value, bool runs);
  void Set(uint32_t value);
  uint32_t Now() const;

 private:
  uint32_t value_ = 0;
  bool runs_ = false;
  std::chrono::steady_clock::time_point setAt_ = std::chrono::steady_clock::now();
};

void HandleGetTime(TokenCore& core, const Request& request, Reply& reply);
void HandleSetTime(TokenCore& core, const Request& request, Reply& reply);

}  // namespace token_emulator
