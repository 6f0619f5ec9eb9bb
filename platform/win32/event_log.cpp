#include "platform/event_log.h"

#include <windows.h>

namespace {

WORD EventType(EventLogType type) {
  switch (type) {
    case kEventLogError: return EVENTLOG_ERROR_TYPE;
    case kEventLogWarning: return EVENTLOG_WARNING_TYPE;
    case kEventLogInformation: return EVENTLOG_INFORMATION_TYPE;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

}  // namespace

EventLogSource* OpenEventLogSource(const char* sourceName) {
  if (sourceName == nullptr || *sourceName == '\0') return nullptr;
  return reinterpret_cast<EventLogSource*>(RegisterEventSourceA(nullptr, sourceName));
}

bool ReportEventLogEntry(EventLogSource* source, EventLogType type, uint32_t eventId,
                         const char* message) {
  if (source == nullptr || message == nullptr) return false;
  const char* strings[1] = {message};
  return ReportEventA(reinterpret_cast<HANDLE>(source), EventType(type), 0, eventId, nullptr, 1, 0,
                      strings, nullptr) != FALSE;
}

void CloseEventLogSource(EventLogSource* source) {
  if (source != nullptr) DeregisterEventSource(reinterpret_cast<HANDLE>(source));
}
