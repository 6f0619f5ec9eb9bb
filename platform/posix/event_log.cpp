// The event log as syslog: the source is the ident (in UTF-8), the event id
// leads the message.
#include "platform/event_log.h"

#include <pthread.h>
#include <syslog.h>

#include <new>
#include <string>

#include "platform/cp1251.h"

struct EventLogSource {
  std::string ident;
};

namespace {

// openlog keeps one ident per process: every entry is written under it as a whole.
pthread_mutex_t gSyslogLock = PTHREAD_MUTEX_INITIALIZER;

int Priority(EventLogType type) {
  switch (type) {
    case kEventLogError: return LOG_ERR;
    case kEventLogWarning: return LOG_WARNING;
    case kEventLogInformation: return LOG_INFO;
  }
  return LOG_NOTICE;
}

}  // namespace

EventLogSource* OpenEventLogSource(const char* sourceName) {
  if (sourceName == nullptr || *sourceName == '\0') return nullptr;
  try {
    return new EventLogSource{Cp1251ToUtf8(sourceName)};
  } catch (...) {  // out of memory
    return nullptr;
  }
}

bool ReportEventLogEntry(EventLogSource* source, EventLogType type, uint32_t eventId,
                         const char* message) {
  if (source == nullptr || message == nullptr) return false;
  std::string text;
  try {
    text = Cp1251ToUtf8(message);
  } catch (...) {  // out of memory
    return false;
  }
  pthread_mutex_lock(&gSyslogLock);
  openlog(source->ident.c_str(), LOG_PID, LOG_USER);
  syslog(Priority(type), "[0x%08X] %s", static_cast<unsigned>(eventId), text.c_str());
  closelog();
  pthread_mutex_unlock(&gSyslogLock);
  return true;
}

void CloseEventLogSource(EventLogSource* source) { delete source; }
