// The random-number object: random bytes from the token.
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/step_recovery.h"
#include "transport/commands/token_random.h"

int HRNGImplementationVTokNerit1C::GenerateRandom(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr) return 0;
  const ConnectionHold hold(cell_);
  TokenConnection* connection = hold.connection();
  if (connection == nullptr) return 0;
  return WithRecovery(connection, [&] { return ReadRandom(connection, buffer, length); }) ==
                 kStatusSuccess
             ? 1
             : 0;
}
