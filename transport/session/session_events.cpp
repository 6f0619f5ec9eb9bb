#include "transport/session/session_events.h"

#include "transport/reporting/event_log_writer.h"

void SessionEvents::Add(const char* message) {
  if (count_ < kCapacity) messages_[count_++] = message;
}

void SessionEvents::Flush() {
  for (size_t i = 0; i < count_; ++i) {
    ReportToEventLog(kTokenEventSource, messages_[i], kEventIdError);
    messages_[i] = nullptr;
  }
  count_ = 0;
}
