// Texts of the status codes that the token and the transport share, and of
// the records of the token's operation journal. Every text is a code page
// 1251 string that lives as long as the library; every argument is accepted.
#pragma once

#include <cstdint>

// Journal operation codes (the low byte of a record's `operation`).
enum JournalOperation : uint8_t {
  kJournalPasswordChanged = 1,
  kJournalKeysWritten = 2,
  kJournalKeysGenerated = 3,
  kJournalKeysDestroyed = 4,
  kJournalFormatted = 5,
  kJournalDeviceLocked = 9,
};

// The text of a status code, chosen by its low byte; "" for success and
// "Невідома помилка" for every code without a text of its own.
const char* StatusText(uint32_t code);

// The text of a journal operation, chosen by its low byte; "Невідома
// операція" for an unknown one.
const char* JournalOperationText(uint32_t operation);

// Which key a key operation touched, or who initiated a formatting; "" for
// every other combination.
const char* JournalDetailText(uint32_t operation, uint16_t detail);
