// One request protected under the session key and its reply judged: the
// common step of the token's crypto commands.
#pragma once

#include <cstdint>

#include "transport/protocol/secure_block.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Protects the request (built with StartRequest and filled) at level 2 under
// the connection's session key, transmits it and verifies the reply in place.
// The protection's failure (kStatusOutOfMemory, kStatusInternalFailure) or
// the transmission's (kStatusSendFailed, kStatusBusy) is the answer; a reply
// whose level is below `minimumLevel` or whose verification fails answers
// kStatusCorruptedRequest whatever its status; else the token's status byte.
// On kStatusSuccess the block holds the reply with its data deciphered.
TokenStatus ExchangeUnderSession(TokenConnection* connection, SecureBlock* block,
                                 uint8_t minimumLevel);

// The same for a token that may answer kStatusBusy while it is busy: the
// request is kept and, after a pause, sent again protected afresh, at most
// kBusyRepeatLimit times; then the last kStatusBusy is the answer. `request`
// is left as it was; `reply` receives the last reply.
TokenStatus ExchangeUnderSessionWhileBusy(TokenConnection* connection, const SecureBlock* request,
                                          SecureBlock* reply, uint8_t minimumLevel);

// One exchange of a command that fits one block: `sentSize` bytes from `sent`
// into the data field, the rest zero; on kStatusSuccess, `receivedSize`
// bytes of the reply's data into `received`. The block is wiped before the answer.
TokenStatus ExchangeData(TokenConnection* connection, TokenCommand command, uint8_t parameter,
                         const uint8_t* sent, uint32_t sentSize, uint8_t* received,
                         uint32_t receivedSize, uint8_t minimumLevel);
