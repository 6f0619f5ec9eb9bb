// The emulated token's command handling fed whole APDUs of the fuzzer's
// choosing, one after another on one token of either suite: every APDU gets
// an answer or none, never a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/token-emulator/emulated_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  token_emulator::TokenConfig config;
  config.serial = 100200;
  config.suite = (data[0] & 1) ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
  config.version = static_cast<uint8_t>(1 + (data[0] >> 1) % 15);
  token_emulator::EmulatedToken token(config);
  token.PowerOn();
  ++data;
  --size;
  // Each APDU is a length byte and that many bytes.
  while (size > 0) {
    size_t length = data[0];
    ++data;
    --size;
    if (length > size) length = size;
    token.Transmit(data, length);
    data += length;
    size -= length;
  }
  return 0;
}
