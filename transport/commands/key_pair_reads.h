// Reading a key pair's values from the token: the parameter blocks and the
// public keys, whole or (the blocks) from a chunk on. Each holds the reader
// mutex across its chunks (24 when it is not obtained, nothing sent).
//
// Every request goes at level 2 under the session key, also while the
// connection is not logged in (the key is then all zero). A whole read
// accepts an unprotected reply while the connection is not logged in; a
// protected reply that fails verification then answers 22 (the token holds a
// session that this connection does not share), and 40 while logged in. An
// unprotected reply while logged in answers 40. A nonzero status (26: no
// such key) is the answer. After a failed chunk the chunks before it stay in
// the destination.
#pragma once

#include <cstdint>

#include "transport/link/token_connection.h"
#include "transport/protocol/parameter_block.h"
#include "transport/protocol/token_status.h"

// ReadSigningParameters (0x0F), ReadAgreementParameters (0x11),
// ReadSigningPublicKey (0x0E), ReadAgreementPublicKey (0x10): the whole value,
// chunk after chunk from chunk 0, parameter byte = chunk.
TokenStatus ReadSigningParameters(TokenConnection* connection,
                                  uint8_t destination[kParameterBlockSize]);
TokenStatus ReadAgreementParameters(TokenConnection* connection,
                                    uint8_t destination[kParameterBlockSize]);
TokenStatus ReadSigningPublicKey(TokenConnection* connection,
                                 uint8_t destination[kSigningPublicKeySize]);
TokenStatus ReadAgreementPublicKey(TokenConnection* connection,
                                   uint8_t destination[kAgreementPublicKeySize]);

// Chunks `first` to first + count - 1 of a parameter block (count 0, or one
// that reaches past the block: to its end), each at destination offset
// chunk * payload. A verification failure always answers 40. A first chunk
// at or past the end of the block (5 in the GOST suite, 4 in the DSTU suite)
// answers 8 before the reader mutex is taken.
TokenStatus ReadSigningParametersPart(TokenConnection* connection, uint32_t first, uint32_t count,
                                      uint8_t destination[kParameterBlockSize]);
TokenStatus ReadAgreementParametersPart(TokenConnection* connection, uint32_t first, uint32_t count,
                                        uint8_t destination[kParameterBlockSize]);
