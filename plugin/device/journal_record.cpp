// GetJournalRecord of the device object: one record of the token's
// operation journal with its texts.
#include <cstdint>
#include <cstring>

#include "plugin/device/information_reading.h"
#include "plugin/device/vtoknerit1c.h"
#include "transport/protocol/journal_record.h"
#include "transport/queries/device_queries.h"
#include "transport/reporting/status_texts.h"

namespace {

// The journal has no record at this index or above.
constexpr uint32_t kJournalIndexLimit = 255;
// Index 0 with no outputs asks whether the token keeps a journal at all.
constexpr uint32_t kCapabilityIndex = 0;

// 0 with the record; 1 at the end of the journal; 4 or 0 for the capability
// query; 5 for any failure; 0xFFFF for another index with nothing asked.
int ReadRecord(TokenConnection* opened, const char* name, uint32_t index, bool wanted,
               JournalRecord* record) {
  InformationReading reading(opened, name, ReadinessCheck::kNone);
  TokenConnection* connection = reading.connection();
  if (connection == nullptr) return VX_RESULT_DEVICE_FAILURE;
  if (!wanted) {
    if (index != kCapabilityIndex) return VX_RESULT_WRONG_STATE;
    return JournalSupported(connection) != 0 ? VX_RESULT_OK : VX_RESULT_NOT_SUPPORTED;
  }
  const TokenStatus status = ReadJournalRecord(connection, static_cast<uint8_t>(index), record);
  if (status == kStatusNoMoreJournalRecords) return VX_RESULT_NOT_FOUND;
  if (status != kStatusSuccess) return VX_RESULT_DEVICE_FAILURE;
  return VX_RESULT_OK;
}

void PutText(char* output, const char* text) {
  if (output != nullptr) std::strcpy(output, text);
}

}  // namespace

int VTokNerit1C::GetJournalRecord(const char* name, uint32_t index, uint32_t* value,
                                  char* operationText, char* detailText, char* resultText,
                                  uintptr_t) {
  if (index >= kJournalIndexLimit) return VX_RESULT_NOT_FOUND;
  const bool wanted = value != nullptr || operationText != nullptr || detailText != nullptr ||
                      resultText != nullptr;
  JournalRecord record{};
  try {
    const int answer = ReadRecord(opened() ? connection() : nullptr, name, index, wanted, &record);
    if (answer != VX_RESULT_OK || !wanted) return answer;
  } catch (...) {
    return VX_RESULT_WRONG_STATE;
  }
  if (value != nullptr) *value = record.recordValue;
  PutText(operationText, JournalOperationText(record.operation));
  PutText(detailText, JournalDetailText(record.operation, record.detail));
  PutText(resultText, StatusText(record.status));
  return VX_RESULT_OK;
}
