#include "tools/token-emulator/token_clock.h"

#include "common/byte_order.h"
#include "tools/token-emulator/token_commands.h"

namespace token_emulator {

void TokenClock::Configure(uint32_t value, bool runs) {
  runs_ = runs;
  Set(value);
}

void TokenClock::Set(uint32_t value) {
  value_ = value;
  setAt_ = std::chrono::steady_clock::now();
}

uint32_t TokenClock::Now() const {
  if (!runs_) return value_;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - setAt_);
  // The count wraps as a 32-bit counter does.
  return static_cast<uint32_t>(value_ + static_cast<uint64_t>(elapsed.count()));
}

void HandleGetTime(TokenCore& core, const Request&, Reply& reply) { StoreLe32(reply.data, core.clock.Now()); }

void HandleSetTime(TokenCore& core, const Request& request, Reply&) { core.clock.Set(LoadLe32(request.data)); }

}  // namespace token_emulator
