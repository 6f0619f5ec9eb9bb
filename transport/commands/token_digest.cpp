/*
 * Has the token compute a MAC or a hash by streaming host data through its transform and then
 * reading a closing result. RunDigest checks the arguments and holds the device lock around one of
 * two bodies, Mac64Locked or Hash256Locked. Both feed the data through FeedPieces, which works on
 * a local copy, so the caller's data is not modified. The order matters: the vector for the MAC,
 * then the pieces, then the result, with no other command in between.
 */
#include "transport/commands/token_digest.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/secure_wipe.h"
#include "transport/commands/token_transform.h"
#include "transport/link/device_lock.h"

namespace {

constexpr uint32_t kMacPieceSize = 56;
// Also the size of the buffer in FeedPieces, so no pieceSize may exceed it.
constexpr uint32_t kHashPieceCapacity = 64;

// The data through the transform in pieces of at most `pieceSize` bytes, each
// at the start of a zeroed buffer and sent as whole units; what comes back is
// dropped.
TokenStatus FeedPieces(TokenConnection* connection, TokenUnitTransform transform, uint32_t unit,
                       uint32_t pieceSize, const uint8_t* data, uint32_t length,
                       uint8_t option) {
  uint8_t buffer[kHashPieceCapacity];
  TokenStatus status = kStatusSuccess;
  for (uint32_t done = 0; done < length && status == kStatusSuccess;) {
    const uint32_t size = std::min(pieceSize, length - done);
    // Needed on each round: the transform writes its output into this buffer, and without the
    // clearing a partial last unit would be filled with old bytes instead of zeros.
    std::memset(buffer, 0, sizeof(buffer));
    std::memcpy(buffer, data + done, size);
    // The unit count is rounded up. For a MAC over 60 bytes, the first piece is 56 bytes in 7
    // units and the second is 4 bytes in 1 unit, padded with 4 zeros.
    status = transform(connection, buffer, (size + unit - 1) / unit,
                       static_cast<uint8_t>(option | kDigestOptionSequence));
    done += size;
  }
  SecureWipe(buffer, sizeof(buffer));
  return static_cast<TokenStatus>(status);
}

TokenStatus Mac64Locked(TokenConnection* connection, const uint8_t* data, uint32_t length,
                        uint8_t* mac, uint8_t option) {
  // Set on every call ahead of the data, so the MAC does not rely on a vector left by an earlier
  // command.
  const uint8_t zeroIv[kInitialVectorSize] = {};
  TokenStatus status = SetInitialVector(connection, zeroIv);
  if (status != kStatusSuccess) return static_cast<TokenStatus>(status);
  status = FeedPieces(connection, TokenTransform64, kTransformUnit64, kMacPieceSize, data,
                      length, option);
  if (status != kStatusSuccess) return static_cast<TokenStatus>(status);
  uint32_t word = 0;
  status = ReadTransformResult64(connection, &word);
  // Storing the word in little-endian order gives the same four bytes on any host. On failure mac
  // is left untouched.
  if (status == kStatusSuccess) StoreLe32(mac, word);
  SecureWipe(&word, sizeof(word));
  return static_cast<TokenStatus>(status);
}

TokenStatus Hash256Locked(TokenConnection* connection, const uint8_t* data, uint32_t length,
                          uint8_t* hash, uint8_t option) {
  // The capacity of a request depends on the connection: one unit gives 32-byte pieces, two or
  // more give 64. Pieces are whole multiples of the unit, so only the last one can need zero fill.
  const uint32_t pieceSize =
      std::min(kHashPieceCapacity, MaxTransformUnits256(connection) * kTransformUnit256);
  const TokenStatus status = FeedPieces(connection, TokenTransform256, kTransformUnit256, pieceSize,
                                     data, length, option);
  // A failed piece ends the digest here, so no result is read for incomplete data.
  if (status != kStatusSuccess) return static_cast<TokenStatus>(status);
  return static_cast<TokenStatus>(ReadTransformResult256(connection, hash));
}

using DigestBody = TokenStatus (*)(TokenConnection*, const uint8_t*, uint32_t, uint8_t*, uint8_t);

// The arguments checked, then the body under the reader mutex.
TokenStatus RunDigest(DigestBody body, TokenConnection* connection, const uint8_t* data,
                      uint32_t length, uint8_t* output, uint8_t option) {
  // Null data is accepted with a length of 0, because the loop in FeedPieces then never touches
  // it.
  if (connection == nullptr || output == nullptr || (data == nullptr && length != 0)) {
    return kStatusInvalidParameter;
  }
  if (LockDevice(connection) != kStatusSuccess) return kStatusBusy;
  const TokenStatus status = body(connection, data, length, output, option);
  UnlockDevice(connection);
  return status;
}

}  // namespace

TokenStatus TokenMac64(TokenConnection* connection, const uint8_t* data, uint32_t length,
                       uint8_t mac[kTokenMac64Size], uint8_t option) {
  return RunDigest(Mac64Locked, connection, data, length, mac, option);
}

TokenStatus TokenHash256(TokenConnection* connection, const uint8_t* data, uint32_t length,
                         uint8_t hash[kTokenHash256Size], uint8_t option) {
  return RunDigest(Hash256Locked, connection, data, length, hash, option);
}
