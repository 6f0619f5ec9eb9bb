// The protection pair of a token's suite.
#include "transport/channel/block_protection.h"

#include "transport/channel/token_suite.h"
#include "transport/protocol/token_status.h"

TokenStatus ProtectBlock(uint32_t flags, SecureBlock* block, uint8_t level, const uint8_t* key) {
  return SuiteOf(flags).protect(block, level, key);
}

TokenStatus VerifyBlock(uint32_t flags, const uint8_t* key, SecureBlock* block) {
  return SuiteOf(flags).verify(key, block);
}
