// One entry of the token's operation journal: data bytes 0..7 of the reply
// to ReadJournal (a wire format, little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"

struct JournalRecord {
  uint32_t recordValue;  // handed to the host as it is, not interpreted
  uint8_t operation;     // a JournalOperation (transport/reporting/status_texts.h)
  uint8_t status;        // the operation's result, in the status-code numbering
  uint16_t detail;       // which key, or who initiated
};

static_assert(offsetof(JournalRecord, recordValue) == 0);
static_assert(offsetof(JournalRecord, operation) == 4);
static_assert(offsetof(JournalRecord, status) == 5);
static_assert(offsetof(JournalRecord, detail) == 6);
static_assert(sizeof(JournalRecord) == 8);

// Reads the record from the first 8 data bytes of a ReadJournal reply.
inline JournalRecord ParseJournalRecord(const uint8_t* data) {
  JournalRecord record;
  record.recordValue = LoadLe32(data);
  record.operation = data[4];
  record.status = data[5];
  record.detail = LoadLe16(data + 6);
  return record;
}
