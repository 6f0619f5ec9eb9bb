// The key cache: each token's two parameter blocks and two public keys in its
// KeyCacheSlot of the shared "KeysMemory" block, read from the token once for
// every process and connection of the user.
//
// Each entry is stale (cached flag 0), present (cached 1, present 1) or
// absent (cached 1, present 0). Only a stale entry makes a getter talk to the
// token. Getters and invalidators hold the reader mutex and then the global
// mutex, a getter across its token read.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/parameter_block.h"
#include "transport/protocol/token_status.h"

// The getters: 0 when the token holds the value (copied to `destination`
// unless it is nullptr: 240, 64 or 72 bytes), 26 when it does not. A stale
// entry is read from the token first (ReadSigningParameters and its siblings,
// transport/commands/key_pair_reads.h); a 22 of that read while the
// connection is not logged in logs the token out (the token holds a session
// this connection does not share) and reads again, at most
// kLogoutRepeatLimit times; any other failure is answered and the entry
// stays stale. A token seen for the first time gets the first free slot.
// 100 no serial number or no shared blocks; 24 a mutex; 4 every slot taken
// by other tokens; the logout's failure; the read's failure.
TokenStatus CachedSigningParameters(TokenConnection* connection,
                                    uint8_t destination[kParameterBlockSize]);
TokenStatus CachedSigningPublicKey(TokenConnection* connection,
                                   uint8_t destination[kSigningPublicKeySize]);
TokenStatus CachedAgreementParameters(TokenConnection* connection,
                                      uint8_t destination[kParameterBlockSize]);
TokenStatus CachedAgreementPublicKey(TokenConnection* connection,
                                     uint8_t destination[kAgreementPublicKeySize]);

// The invalidators: the entry becomes stale. 0, also when the token has no
// slot; 100 no serial number or no shared blocks; 24 a mutex.
TokenStatus InvalidateSigningParameters(TokenConnection* connection);
TokenStatus InvalidateSigningPublicKey(TokenConnection* connection);
TokenStatus InvalidateAgreementParameters(TokenConnection* connection);
TokenStatus InvalidateAgreementPublicKey(TokenConnection* connection);

// Where the hardware-crypto object asks for the public keys: the getters.
TokenStatus QuerySigningPublicKey(TokenConnection* connection,
                                  uint8_t destination[kSigningPublicKeySize]);
TokenStatus QueryAgreementPublicKey(TokenConnection* connection,
                                    uint8_t destination[kAgreementPublicKeySize]);

// Both entries of a key: absent (after the key was erased), or stale.
// 0, also when the token has no slot; 100; 24.
TokenStatus RecordSigningKeyAbsent(TokenConnection* connection);
TokenStatus RecordAgreementKeyAbsent(TokenConnection* connection);
TokenStatus InvalidateSigningKey(TokenConnection* connection);
TokenStatus InvalidateAgreementKey(TokenConnection* connection);
// All four entries stale: 0, or the first failure.
TokenStatus InvalidateKeyCache(TokenConnection* connection);
