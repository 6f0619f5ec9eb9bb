/*
 * Reads and writes pages and erases sectors, first turning each index into the form the token's
 * version expects. Writes and erasures hand the protected exchange to ExchangeData. A page read
 * builds, protects and transmits its own block, because JudgePageReply applies rules that depend
 * on the page and on whether a session is open. The same block holds the request and then the
 * reply.
 */
#include "transport/commands/token_memory.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "transport/channel/block_protection.h"
#include "transport/channel/session_exchange.h"
#include "transport/link/token_exchange.h"
#include "transport/protocol/secure_block.h"
#include "transport/protocol/version_gates.h"

namespace {

// The index as it travels: false when it does not fit the parameter byte.
bool SentIndex(uint32_t index, uint32_t offset, uint8_t* sent) {
  // Subtracting from the limit avoids the wraparound that index + offset could have for a huge
  // index. With an offset of 1, index 254 is sent as 255 and index 255 is refused. The offset must
  // not exceed the limit.
  if (index > kLargestSentIndex - offset) return false;
  *sent = static_cast<uint8_t>(index + offset);
  return true;
}

// The page-read rules (see the header). `sealedPublicPage`: a public page
// that was asked for at level 2 (version 1).
TokenStatus JudgePageReply(const TokenConnection* connection, SecureBlock* reply, uint8_t requested,
                           bool sealedPublicPage) {
  // The level byte of the reply itself. A reply may be better protected than was asked for, but
  // not less.
  const uint8_t level = reply->bytes[2];
  if (level < requested) return kStatusCorruptedRequest;
  // A protected reply without an open session. It is refused unverified unless it is a sealed
  // public page, which goes on to verification.
  const bool outside = level != kLevelNone && connection->sessionOpen == 0;
  if (outside && !sealedPublicPage) return kStatusAlreadyAuthenticated;
  if (VerifyBlock(connection->flags, connection->sessionKey, reply) != kStatusSuccess) {
    return outside ? kStatusAlreadyAuthenticated : kStatusCorruptedRequest;
  }
  // The token's status is read only after verification, so a failed verification takes precedence
  // over whatever status the reply carries.
  return AsStatus(BlockStatus(reply));
}

TokenStatus ReadPageBlock(TokenConnection* connection, uint32_t page, SecureBlock* block) {
  uint8_t sent = 0;
  if (!SentIndex(page, PageIndexOffset(connection->version), &sent)) {
    return kStatusInvalidParameter;
  }
  const uint32_t publicPages = PublicAreaPages(connection->version);
  // Decided by the shifted index, not the caller's page, so the offset can push a public page out
  // of the unprotected range.
  const uint8_t requested = sent < publicPages ? kLevelNone : kLevelMacAndEncryption;
  StartRequest(block, TokenCommand::ReadPage, kLevelNone, sent);
  uint32_t status = ProtectBlock(connection->flags, block, requested, connection->sessionKey);
  if (status == kStatusSuccess) status = TransmitBlock(connection, block);
  if (status != kStatusSuccess) return AsStatus(status);
  // This test uses the unshifted page. With an offset of 0 it agrees with the one above, and the
  // flag is then always false.
  const bool sealedPublicPage = page < publicPages && requested != kLevelNone;
  return JudgePageReply(connection, block, requested, sealedPublicPage);
}

}  // namespace

TokenStatus ReadPage(TokenConnection* connection, uint32_t page, uint8_t destination[kPageSize]) {
  SecureBlock block;
  const TokenStatus status = ReadPageBlock(connection, page, &block);
  // The destination is written only for an accepted reply; the block is wiped in either case.
  if (status == kStatusSuccess) std::memcpy(destination, BlockData(&block), kPageSize);
  SecureWipe(&block, sizeof(block));
  return status;
}

TokenStatus WritePageCommand(TokenConnection* connection, uint32_t page,
                             const uint8_t data[kPageSize]) {
  uint8_t sent = 0;
  if (!SentIndex(page, PageIndexOffset(connection->version), &sent)) {
    return kStatusInvalidParameter;
  }
  return AsStatus(ExchangeData(connection, TokenCommand::WritePage, sent, data, kPageSize, nullptr,
                               0, kLevelMac));
}

TokenStatus EraseSectorCommand(TokenConnection* connection, uint32_t sector) {
  uint8_t sent = 0;
  if (!SentIndex(sector, SectorIndexOffset(connection->version), &sent)) {
    return kStatusInvalidParameter;
  }
  return AsStatus(
      ExchangeData(connection, TokenCommand::EraseSector, sent, nullptr, 0, nullptr, 0, kLevelMac));
}
