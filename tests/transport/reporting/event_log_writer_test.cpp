// The event-log writer through a seam that captures what would be written.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "transport/reporting/event_log_writer.h"
#include "transport/reporting/trace_data.h"

namespace {

struct Entry {
  std::string source;
  EventLogType type;
  uint32_t eventId;
  std::string message;
};

// What the platform was asked to do.
struct Capture {
  std::set<std::string> refusedSources;
  bool refuseReports = false;
  std::vector<std::string> opened;  // every source asked for, in order
  std::vector<Entry> entries;
  int open = 0;  // sources opened and not yet closed
};

Capture* gCapture = nullptr;

struct FakeSource {
  std::string name;
};

EventLogSource* Open(const char* name) {
  gCapture->opened.push_back(name);
  if (gCapture->refusedSources.count(name) != 0) return nullptr;
  ++gCapture->open;
  return reinterpret_cast<EventLogSource*>(new FakeSource{name});
}

bool Report(EventLogSource* source, EventLogType type, uint32_t eventId, const char* message) {
  if (gCapture->refuseReports) return false;
  gCapture->entries.push_back(
      {reinterpret_cast<FakeSource*>(source)->name, type, eventId, message});
  return true;
}

void Close(EventLogSource* source) {
  --gCapture->open;
  delete reinterpret_cast<FakeSource*>(source);
}

constexpr EventLogCalls kCapturingCalls = {Open, Report, Close};

class EventLogWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    gCapture = &capture_;
    SetEventLogCallsForTesting(&kCapturingCalls);
  }
  void TearDown() override {
    SetEventLogCallsForTesting(nullptr);
    EXPECT_EQ(capture_.open, 0) << "every source opened is closed";
    gCapture = nullptr;
  }
  Capture capture_;
};

TEST_F(EventLogWriter, WritesEachKnownIdWithItsType) {
  struct Case {
    uint32_t id;
    EventLogType type;
  };
  const Case cases[] = {{kEventIdInformation, kEventLogInformation},
                        {kEventIdWarning, kEventLogWarning},
                        {kEventIdError, kEventLogError}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReportToEventLog(kTokenEventSource, "message", c.id), 1);
    ASSERT_FALSE(capture_.entries.empty());
    const Entry& entry = capture_.entries.back();
    EXPECT_EQ(entry.source, kTokenEventSource);
    EXPECT_EQ(entry.type, c.type);
    EXPECT_EQ(entry.eventId, c.id);
    EXPECT_EQ(entry.message, "message");
  }
  EXPECT_EQ(capture_.entries.size(), 3u);
}

TEST_F(EventLogWriter, LineFeedsBecomeBlanksCarriageReturnsStay) {
  EXPECT_EQ(ReportToEventLog("src", "a\r\nb\n\nc\r", kEventIdError), 1);
  ASSERT_EQ(capture_.entries.size(), 1u);
  EXPECT_EQ(capture_.entries[0].message, "a\r b  c\r");
}

TEST_F(EventLogWriter, UnknownIdWritesNothingAndSucceeds) {
  for (uint32_t id : {5u, 0u, 0xC0000301u}) {
    EXPECT_EQ(ReportToEventLog("src", "message", id), 1);
  }
  EXPECT_TRUE(capture_.entries.empty());
  EXPECT_EQ(capture_.opened.size(), 3u);
}

TEST_F(EventLogWriter, FallsBackToApplicationSource) {
  capture_.refusedSources = {"src"};
  EXPECT_EQ(ReportToEventLog("src", "message", kEventIdWarning), 1);
  EXPECT_EQ(capture_.opened, (std::vector<std::string>{"src", "Application"}));
  ASSERT_EQ(capture_.entries.size(), 1u);
  EXPECT_EQ(capture_.entries[0].source, "Application");
}

TEST_F(EventLogWriter, FailsWhenNoSourceOpensOrTheEntryIsRefused) {
  capture_.refusedSources = {"src", "Application"};
  EXPECT_EQ(ReportToEventLog("src", "message", kEventIdError), 0);
  EXPECT_EQ(ReportToEventLog("src", "message", 5), 0);

  capture_.refusedSources.clear();
  capture_.refuseReports = true;
  EXPECT_EQ(ReportToEventLog("src", "message", kEventIdError), 0);
  EXPECT_TRUE(capture_.entries.empty());
}

// Texts longer than the writer's buffers are cut at the buffer.
TEST_F(EventLogWriter, CutsLongTextsAtItsBuffers) {
  struct Case {
    size_t sourceLength;
    size_t messageLength;
  };
  const Case cases[] = {{259, 2051}, {260, 2052}, {1000, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceLength << "/" << c.messageLength);
    capture_.entries.clear();
    const std::string source(c.sourceLength, 'S');
    const std::string message(c.messageLength, '\n');
    EXPECT_EQ(ReportToEventLog(source.c_str(), message.c_str(), kEventIdError), 1);
    ASSERT_EQ(capture_.entries.size(), 1u);
    EXPECT_EQ(capture_.entries[0].source, std::string(kEventSourceBufferSize - 1, 'S'));
    EXPECT_EQ(capture_.entries[0].message, std::string(kEventMessageBufferSize - 1, ' '));
  }
}

TEST_F(EventLogWriter, NullTextsCountAsEmpty) {
  capture_.refusedSources = {""};
  EXPECT_EQ(ReportToEventLog(nullptr, nullptr, kEventIdInformation), 1);
  ASSERT_EQ(capture_.entries.size(), 1u);
  EXPECT_EQ(capture_.entries[0].source, "Application");
  EXPECT_EQ(capture_.entries[0].message, "");
}

TEST(TraceData, AnswersZeroForAnything) {
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(TraceData("label", data, sizeof(data)), 0);
  EXPECT_EQ(TraceData(nullptr, nullptr, 0xFFFFFFFF), 0);
}

}  // namespace
