// Entries for the system event log (the Windows event log, syslog elsewhere).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/event_log.h"

// The event ids the writer knows, each with its entry type.
constexpr uint32_t kEventIdInformation = 0x40000301;
constexpr uint32_t kEventIdError = 0xC0000302;
constexpr uint32_t kEventIdWarning = 0x80000303;

// The source under which the user-session steps report their failures
// ("ЦВТ В.тирк Неріт-1К"), and the one taken when a source cannot be opened.
inline constexpr char kTokenEventSource[] = "\xD6\xC2\xD2 \xC2.\xF2\xE8\xF0\xEA \xCD\xE5\xF0\xB3\xF2-1\xCA";
inline constexpr char kFallbackEventSource[] = "Application";

// The writer's buffers: a source name of up to 259 bytes and a message of up
// to 2,051 bytes, each with its terminator. Longer texts are cut there.
constexpr size_t kEventSourceBufferSize = 260;
constexpr size_t kEventMessageBufferSize = 2052;

// Writes one entry: the message (code page 1251, line feeds turned into
// blanks, carriage returns kept) under the named source, or under
// "Application" when that source cannot be opened. An event id other than
// the three above writes nothing. The source is opened and closed for each
// call. 1 when the entry was written or the id is unknown; 0 when no source
// could be opened or the entry was refused. A null source or message counts
// as an empty one.
int ReportToEventLog(const char* sourceName, const char* message, uint32_t eventId);

// The platform calls the writer goes through; tests put their own in place.
struct EventLogCalls {
  EventLogSource* (*open)(const char* sourceName);
  bool (*report)(EventLogSource* source, EventLogType type, uint32_t eventId,
                 const char* message);
  void (*close)(EventLogSource* source);
};

// nullptr puts the platform's calls back.
void SetEventLogCallsForTesting(const EventLogCalls* calls);
