// The protection pair of a token's suite.
#include "transport/channel/block_protection.h"

#include "transport/protocol/token_status.h"

uint32_t ProtectBlock(uint32_t flags, SecureBlock* block, uint8_t level, const uint8_t* key) {
  if (IsDstuSuite(flags)) return ProtectBlockDstu(block, key, level);
  ProtectBlockGost(block, level, key);
  return kStatusSuccess;
}

uint32_t VerifyBlock(uint32_t flags, const uint8_t* key, SecureBlock* block) {
  return IsDstuSuite(flags) ? VerifyBlockDstu(key, block) : VerifyBlockGost(key, block);
}
