#include "transport/reporting/event_log_writer.h"

#include <atomic>

namespace {

constexpr EventLogCalls kPlatformCalls = {OpenEventLogSource, ReportEventLogEntry,
                                          CloseEventLogSource};

std::atomic<const EventLogCalls*> gCalls{&kPlatformCalls};

// Copies at most size - 1 bytes and terminates the copy; line feeds become
// blanks when asked to.
void CopyBounded(char* destination, size_t size, const char* source, bool blankLineFeeds) {
  size_t i = 0;
  if (source != nullptr) {
    for (; i + 1 < size && source[i] != '\0'; ++i) {
      destination[i] = (blankLineFeeds && source[i] == '\n') ? ' ' : source[i];
    }
  }
  destination[i] = '\0';
}

bool EntryType(uint32_t eventId, EventLogType* type) {
  switch (eventId) {
    case kEventIdInformation: *type = kEventLogInformation; return true;
    case kEventIdWarning: *type = kEventLogWarning; return true;
    case kEventIdError: *type = kEventLogError; return true;
    default: return false;
  }
}

}  // namespace

int ReportToEventLog(const char* sourceName, const char* message, uint32_t eventId) {
  char source[kEventSourceBufferSize];
  char text[kEventMessageBufferSize];
  CopyBounded(source, sizeof(source), sourceName, false);
  CopyBounded(text, sizeof(text), message, true);

  const EventLogCalls* calls = gCalls.load();
  EventLogSource* handle = calls->open(source);
  if (handle == nullptr) handle = calls->open(kFallbackEventSource);
  if (handle == nullptr) return 0;

  EventLogType type;
  if (EntryType(eventId, &type) && !calls->report(handle, type, eventId, text)) {
    calls->close(handle);
    return 0;
  }
  calls->close(handle);
  return 1;
}

void SetEventLogCallsForTesting(const EventLogCalls* calls) {
  gCalls.store(calls != nullptr ? calls : &kPlatformCalls);
}
