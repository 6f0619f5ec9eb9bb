// What a token tells about itself: its device information, its operation
// journal and its state.
#pragma once

#include <cstdint>

#include "transport/protocol/device_info.h"
#include "transport/protocol/journal_record.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

// Reads the device information with GetInfo, asking again after a pause
// while the reader mutex is not obtained or the token reports itself busy
// (bit 7 of the state byte), at most kBusyRepeatLimit times. The reply is
// verified with the session key; a failed verification counts only while
// the connection takes part in the session. kStatusSuccess with the record;
// the transmission's failure; the token's status (kStatusBusy included: it is
// not repeated); kStatusCorruptedRequest (or kStatusOutOfMemory) from the
// verification; kStatusBusy once the repeats run out,
// the record then holding the last busy report.
TokenStatus ReadDeviceInfo(TokenConnection* connection, DeviceInfoRecord* record);

// 1 when the token's version has the journal (9 and above), else 0. Sends nothing.
int JournalSupported(const TokenConnection* connection);

// Reads the journal record of that index. kStatusNotSupported below version
// 9 (nothing is sent); the transmission's failure or the token's status
// (kStatusNoMoreJournalRecords: no record has this index, the journal has
// ended); kStatusSuccess with the record filled. The record is left alone
// unless the answer is kStatusSuccess.
TokenStatus ReadJournalRecord(TokenConnection* connection, uint8_t index, JournalRecord* record);

// Asks the token for its state, with the value in data byte 0 (every caller
// passes 0). kStatusNotSupported up to version 10 (nothing is sent); the
// transmission's failure or the token's status; else the verification's
// result while the connection takes part in the session, and kStatusSuccess
// otherwise. The reply's data
// is not used.
TokenStatus QueryDeviceStatus(TokenConnection* connection, uint8_t value);
