#include "tools/token-emulator/token_queries.h"

#include "common/byte_order.h"

namespace token_emulator {
namespace {

void EncodeEntry(const JournalEntry& entry, uint8_t* out) {
  StoreLe32(out, entry.value);
  out[4] = entry.operation;
  out[5] = entry.status;
  StoreLe16(out + 6, entry.detail);
}

JournalEntry DecodeEntry(const uint8_t* in) {
  JournalEntry entry;
  entry.value = LoadLe32(in);
  entry.operation = in[4];
  entry.status = in[5];
  entry.detail = LoadLe16(in + 6);
  return entry;
}

}  // namespace

void HandleReadJournal(TokenCore& core, const Request& request, Reply& reply) {
  const std::vector<JournalEntry>& journal = core.persistent.journal;
  reply.level = kLevelNone;
  if (request.parameter >= journal.size()) {
    reply.status = kStatusNoMoreJournalRecords;
    return;
  }
  EncodeEntry(journal[request.parameter], reply.data);
}

void HandleGetState(TokenCore& core, const Request&, Reply& reply) {
  reply.data[0] = core.persistent.stateByte;
  reply.data[1] = core.sessionOpen ? 1 : 0;
  reply.level = SessionSignedLevel(core);
}

std::vector<JournalEntry> SampleJournal(size_t n) {
  static constexpr uint8_t kOperations[] = {5, 1, 2, 3, 4, 9};
  std::vector<JournalEntry> journal;
  for (size_t i = 0; i < n && i < kJournalCapacity; ++i) {
    journal.push_back({static_cast<uint32_t>(0x1000 + i), kOperations[i % 6], 0,
                       static_cast<uint16_t>(i % 3 + 1)});
  }
  return journal;
}

void AppendJournal(std::vector<JournalEntry>& journal, const JournalEntry& entry) {
  if (journal.size() >= kJournalCapacity) journal.erase(journal.begin());
  journal.push_back(entry);
}

std::vector<uint8_t> EncodeJournal(const std::vector<JournalEntry>& journal) {
  std::vector<uint8_t> bytes(journal.size() * kJournalEntrySize);
  for (size_t i = 0; i < journal.size(); ++i) EncodeEntry(journal[i], &bytes[i * kJournalEntrySize]);
  return bytes;
}

bool DecodeJournal(const std::vector<uint8_t>& bytes, std::vector<JournalEntry>& journal) {
  if (bytes.size() % kJournalEntrySize != 0 || bytes.size() / kJournalEntrySize > kJournalCapacity) {
    return false;
  }
  journal.clear();
  for (size_t at = 0; at < bytes.size(); at += kJournalEntrySize) {
    journal.push_back(DecodeEntry(&bytes[at]));
  }
  return true;
}

}  // namespace token_emulator
