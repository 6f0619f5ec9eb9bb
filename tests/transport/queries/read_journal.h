// Reads a token's journal the way the device object does: indexes 0 to 254
// until the token answers anything but 0 (37 at the end of the journal).
#pragma once

#include <vector>

#include "transport/queries/device_queries.h"

// The records read, and in *last the answer that ended the walk.
inline std::vector<JournalRecord> ReadWholeJournal(TokenConnection* connection, uint32_t* last) {
  std::vector<JournalRecord> journal;
  *last = 0;
  for (uint32_t index = 0; index < 255 && *last == 0; ++index) {
    JournalRecord record = {};
    *last = ReadJournalRecord(connection, static_cast<uint8_t>(index), &record);
    if (*last == 0) journal.push_back(record);
  }
  return journal;
}
