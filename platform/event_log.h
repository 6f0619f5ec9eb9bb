// The system event log: Windows event log, syslog elsewhere.
#pragma once

#include <cstdint>

// Opaque: one registered event source.
struct EventLogSource;

enum EventLogType {
  kEventLogError,
  kEventLogWarning,
  kEventLogInformation,
};

// Registers the source (a code page 1251 name). Answers nullptr when the name
// is null or empty, or when the system refuses the source.
EventLogSource* OpenEventLogSource(const char* sourceName);

// Writes one entry with a code page 1251 message under the source.
// Answers false when the system refuses it or the arguments are null.
bool ReportEventLogEntry(EventLogSource* source, EventLogType type, uint32_t eventId,
                         const char* message);

// Deregisters the source. Accepts nullptr.
void CloseEventLogSource(EventLogSource* source);
