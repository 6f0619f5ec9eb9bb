// The token's answers about itself besides GetInfo: its operation journal
// (ReadJournal) and its state (GetState), and the journal's keeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/token-emulator/token_commands.h"

namespace token_emulator {

// Firmware versions that brought the commands.
inline constexpr uint8_t kJournalSinceVersion = 9;
inline constexpr uint8_t kGetStateSinceVersion = 11;

// A journal record on the wire: data bytes 0..7 of a ReadJournal reply.
inline constexpr size_t kJournalEntrySize = 8;

// ReadJournal: the record whose index is the parameter byte, oldest first,
// at level 0; 37 when the journal holds no record of that index.
void HandleReadJournal(TokenCore& core, const Request& request, Reply& reply);

// GetState: status 0, the state byte in data byte 0 and 1 in data byte 1
// while a session is open; signed while a session is open, never enciphered.
void HandleGetState(TokenCore& core, const Request& request, Reply& reply);

// A journal of n made-up records (at most kJournalCapacity), for tokens
// served to end-to-end tests: record i has the value 0x1000 + i, the
// operation 5, 1, 2, 3, 4, 9 in turn, status 0 and the detail i % 3 + 1.
std::vector<JournalEntry> SampleJournal(size_t n);

// Adds a record, dropping the oldest when the journal is full.
void AppendJournal(std::vector<JournalEntry>& journal, const JournalEntry& entry);

// The journal as the state file keeps it: the records' wire forms one after
// another. Decoding fails on a length that is no whole number of records or
// more records than the journal holds.
std::vector<uint8_t> EncodeJournal(const std::vector<JournalEntry>& journal);
bool DecodeJournal(const std::vector<uint8_t>& bytes, std::vector<JournalEntry>& journal);

}  // namespace token_emulator
