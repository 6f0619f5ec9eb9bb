// Device information, journal and state queries against an emulated token
// behind the in-process PC/SC service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/reader_mutex_holder.h"
#include "tests/common/token_wire_codes.h"
#include "tests/transport/queries/read_journal.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/busy_pause.h"
#include "transport/queries/device_queries.h"
#include "transport/protocol/secure_block.h"
#include "transport/shared/shared_blocks.h"
#include "transport/protocol/token_limits.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::EmulatedCard;
using fake_pcsc::FakePcsc;
using fake_pcsc::ScriptedCard;
using token_emulator::EmulatedToken;
using token_emulator::FaultKind;
using token_emulator::Suite;
using token_emulator::TokenConfig;

constexpr char kReader[] = "ZVT V.Tok Nerit-1C queries";

std::vector<uint32_t> gPauses;
void CountPause(uint32_t ms) { gPauses.push_back(ms); }

TokenConfig Config(Suite suite, uint8_t version) {
  TokenConfig config;
  config.serial = 4321987;
  config.version = version;
  config.suite = suite;
  config.infoByte = 0x5A;
  config.spareByte = 0x11;
  config.stateByte = 0x05;
  config.infoWord = 0xA1B2C3D4;
  config.flags = 0x06;
  return config;
}

// A reader with an emulated token and a bare connection on it that knows the
// token's suite and version, as set-up would leave it.
class DeviceQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    gPauses.clear();
    SetBusyPauseForTesting(CountPause);
  }
  void TearDown() override {
    CloseConnection(connection_);
    SetBusyPauseForTesting(nullptr);
  }

  // A fresh token in the reader and a fresh connection to it.
  void Open(const TokenConfig& config) {
    CloseConnection(connection_);
    connection_ = nullptr;
    auto token = std::make_unique<EmulatedToken>(config);
    auto card = std::make_unique<EmulatedCard>(*token);
    if (card_) {
      pcsc_.SetCard(kReader, card.get());
    } else {
      pcsc_.AddReader(kReader, card.get());
    }
    card_ = std::move(card);
    token_ = std::move(token);
    connection_ = OpenReaderContext(0);
    ASSERT_NE(connection_, nullptr);
    connection_->flags = config.suite == Suite::kDstu ? ::kDstuSuiteFlag : 0;
    connection_->version = config.version;
  }

  FakePcsc pcsc_;
  std::unique_ptr<EmulatedToken> token_;
  std::unique_ptr<EmulatedCard> card_;
  TokenConnection* connection_ = nullptr;
};

TEST_F(DeviceQueries, DeviceInfoWaitsOutTwoBusyReports) {
  for (Suite suite : {Suite::kGost, Suite::kDstu}) {
    SCOPED_TRACE(suite == Suite::kDstu ? "dstu" : "gost");
    gPauses.clear();
    Open(Config(suite, suite == Suite::kDstu ? 14 : 13));
    token_->InjectFault({FaultKind::kBusyState, wire::kGetInfo, 0, 2, 0});

    DeviceInfoRecord record = {};
    ASSERT_EQ(ReadDeviceInfo(connection_, &record), kStatusSuccess);
    EXPECT_EQ(token_->CountCommand(wire::kGetInfo), 3u);
    EXPECT_EQ(gPauses, (std::vector<uint32_t>{kBusyPauseMs, kBusyPauseMs}));
    EXPECT_EQ(record.serial, 4321987u);
    EXPECT_EQ(record.infoByte, 0x5A);
    EXPECT_EQ(record.version, suite == Suite::kDstu ? 14 : 13);
    EXPECT_EQ(record.spareByte, 0x11);
    EXPECT_EQ(record.stateByte, 0x05);
    EXPECT_EQ(record.flags, token_->ReportedFlags());
    EXPECT_EQ(record.infoWord, 0xA1B2C3D4u);
    // Every request went out unprotected in the suite's block size.
    for (const token_emulator::ExchangeRecord& exchange : token_->Log()) {
      EXPECT_EQ(exchange.blockSize, SecureBlockSize(connection_->flags));
      EXPECT_EQ(exchange.level, 0);
      EXPECT_EQ(exchange.parameter, 0);
    }
  }
}

TEST_F(DeviceQueries, DeviceInfoGivesUpOnATokenThatStaysBusy) {
  Open(Config(Suite::kGost, 13));
  token_->InjectFault({FaultKind::kBusyState, wire::kGetInfo, 0, kBusyRepeatLimit + 5, 0});
  DeviceInfoRecord record = {};
  EXPECT_EQ(ReadDeviceInfo(connection_, &record), kStatusBusy);
  EXPECT_EQ(token_->CountCommand(wire::kGetInfo), kBusyRepeatLimit + 1);
  EXPECT_EQ(gPauses.size(), kBusyRepeatLimit);
  EXPECT_EQ(record.stateByte, 0x85);  // the last report
}

ReaderMutexHolder* gHolder = nullptr;

// Lets the holder go at the second pause, once it has been waited for twice.
void ReleaseAtSecondPause(uint32_t ms) {
  gPauses.push_back(ms);
  if (gPauses.size() == 2) gHolder->Release();
}

// A reader of its own, whose mutex another thread holds: no other test's
// exchanges may wait for it. Waits for the mutex last 1 ms meanwhile.
class DeviceQueriesOnAHeldReader : public DeviceQueries {
 protected:
  void SetUp() override {
    DeviceQueries::SetUp();
    reader_ = "ZVT V.Tok Nerit-1C held " +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    pcsc_.AddReader(reader_, &heldCard_);
    SetNamedMutexWaitForTesting(1);
    connection_ = OpenReaderContext(0);
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override {
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    DeviceQueries::TearDown();
  }

  std::string ReaderMutexName() const {
    char name[kReaderMutexNameSize];
    BuildReaderMutexName(name, reader_.c_str());
    return name;
  }

  std::string reader_;
  EmulatedToken heldToken_{Config(Suite::kGost, 13)};
  EmulatedCard heldCard_{heldToken_};
};

TEST_F(DeviceQueriesOnAHeldReader, DeviceInfoWaitsOutAHeldReaderMutex) {
  DeviceInfoRecord record = {};
  uint32_t status = 0;
  {
    ReaderMutexHolder holder(ReaderMutexName());
    ASSERT_TRUE(holder.held());
    gHolder = &holder;
    SetBusyPauseForTesting(ReleaseAtSecondPause);
    status = ReadDeviceInfo(connection_, &record);
    gHolder = nullptr;
  }

  EXPECT_EQ(status, kStatusSuccess);
  EXPECT_EQ(gPauses.size(), 2u);
  EXPECT_EQ(heldToken_.CountCommand(wire::kGetInfo), 1u);
  EXPECT_EQ(record.serial, 4321987u);
  CloseConnection(connection_);
  connection_ = nullptr;
}

// A reader mutex that stays taken ends the read after a few whole waits,
// not after the busy bound (each try already waited the full mutex wait).
TEST_F(DeviceQueriesOnAHeldReader, DeviceInfoGivesUpOnAReaderMutexThatStaysTaken) {
  DeviceInfoRecord record = {};
  uint32_t status = 0;
  {
    ReaderMutexHolder holder(ReaderMutexName());
    ASSERT_TRUE(holder.held());
    status = ReadDeviceInfo(connection_, &record);
  }

  EXPECT_EQ(status, kStatusBusy);
  EXPECT_EQ(gPauses.size(), kMutexRepeatLimit);
  EXPECT_EQ(heldToken_.CountCommand(wire::kGetInfo), 0u);
  CloseConnection(connection_);
  connection_ = nullptr;
}

// A failed exchange or a nonzero status ends the read at once.
TEST_F(DeviceQueries, DeviceInfoFailuresAreNotRepeated) {
  Open(Config(Suite::kGost, 13));
  struct Case {
    FaultKind kind;
    uint8_t value;
    uint32_t expected;
  };
  const Case cases[] = {
      {FaultKind::kBusyStatus, 0, kStatusBusy},
      {FaultKind::kForceStatus, kStatusNotAuthenticated, kStatusNotAuthenticated},
      {FaultKind::kDropReply, 0, kStatusSendFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    token_->ClearLog();
    token_->InjectFault({c.kind, wire::kGetInfo, 0, 1, c.value});
    DeviceInfoRecord record = {};
    EXPECT_EQ(ReadDeviceInfo(connection_, &record), c.expected);
    EXPECT_EQ(token_->CountCommand(wire::kGetInfo), 1u);
    EXPECT_EQ(record.serial, 0u);
  }
  pcsc_.InjectFailure(Call::kTransmit, kPcscNotTransacted);
  DeviceInfoRecord record = {};
  EXPECT_EQ(ReadDeviceInfo(connection_, &record), kStatusSendFailed);
  EXPECT_TRUE(gPauses.empty());
}

// The version gates refuse before anything reaches the token; past them
// the token answers (its journal is empty: 37).
TEST_F(DeviceQueries, VersionGatesOfJournalAndState) {
  struct Case {
    uint8_t version;
    int journal;
    uint32_t journalStatus;
    uint32_t stateStatus;
  };
  const Case cases[] = {{8, 0, kStatusNotSupported, kStatusNotSupported},
                        {9, 1, kStatusNoMoreJournalRecords, kStatusNotSupported},
                        {10, 1, kStatusNoMoreJournalRecords, kStatusNotSupported},
                        {11, 1, kStatusNoMoreJournalRecords, kStatusSuccess}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    Open(Config(Suite::kGost, c.version));
    EXPECT_EQ(JournalSupported(connection_), c.journal);
    JournalRecord record = {0x01020304, 1, 2, 3};
    EXPECT_EQ(ReadJournalRecord(connection_, 0, &record), c.journalStatus);
    EXPECT_EQ(record.recordValue, 0x01020304u);
    EXPECT_EQ(token_->CountCommand(wire::kReadJournal), c.journal ? 1u : 0u);
    EXPECT_EQ(QueryDeviceStatus(connection_, 0), c.stateStatus);
    EXPECT_EQ(token_->CountCommand(wire::kGetState), c.stateStatus == kStatusSuccess ? 1u : 0u);
  }
}

TEST_F(DeviceQueries, JournalIsReadUpToItsEnd) {
  for (uint8_t version : {9, 10, 11}) {
    SCOPED_TRACE(int(version));
    TokenConfig config = Config(Suite::kGost, version);
    config.journal = {{0x0000ABCD, 1, 0, 0}, {0x12345678, 3, 23, 2}, {7, 5, 0, 1}};
    Open(config);
    uint32_t status = 0;
    const std::vector<JournalRecord> read = ReadWholeJournal(connection_, &status);
    EXPECT_EQ(status, kStatusNoMoreJournalRecords);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].recordValue, 0x12345678u);
    EXPECT_EQ(read[1].operation, 3);
    EXPECT_EQ(read[1].status, kStatusWrongPassword);
    EXPECT_EQ(read[1].detail, 2);
    EXPECT_EQ(read[2].operation, 5);
    EXPECT_EQ(token_->CountCommand(wire::kReadJournal), 4u);
  }
}

// Replies that the token signs under its session key: accepted by a
// connection in the session, refused (40) there when the MAC is wrong, and
// taken as they are by a connection outside the session.
TEST_F(DeviceQueries, SignedRepliesWithAndWithoutASession) {
  uint8_t key[kSessionKeySize];
  for (size_t i = 0; i < sizeof(key); ++i) key[i] = static_cast<uint8_t>(0xE1 - 5 * i);
  for (Suite suite : {Suite::kGost, Suite::kDstu}) {
    for (uint8_t inSession : {1, 0}) {
      for (bool wrongMac : {false, true}) {
        SCOPED_TRACE(testing::Message() << (suite == Suite::kDstu ? "dstu" : "gost")
                                        << " session " << int(inSession) << " wrong " << wrongMac);
        Open(Config(suite, suite == Suite::kDstu ? 14 : 11));
        token_->OpenSession(key);
        connection_->sessionOpen = inSession;
        if (inSession) std::memcpy(connection_->sessionKey, key, sizeof(key));
        if (wrongMac) {
          token_->InjectFault({FaultKind::kWrongMac, wire::kGetInfo, 0, 1, 0});
          token_->InjectFault({FaultKind::kWrongMac, wire::kGetState, 0, 1, 0});
        }
        const uint32_t expected = inSession && wrongMac ? kStatusCorruptedRequest : kStatusSuccess;
        DeviceInfoRecord info = {};
        EXPECT_EQ(ReadDeviceInfo(connection_, &info), expected);
        if (expected == kStatusSuccess) {
          EXPECT_EQ(info.serial, 4321987u);
        }
        EXPECT_EQ(QueryDeviceStatus(connection_, 0), expected);
        for (const token_emulator::ExchangeRecord& exchange : token_->Log()) {
          EXPECT_EQ(exchange.replyLevel, kLevelMac);
        }
      }
    }
  }
}

// Inside the session a reply's status is answered before its MAC is looked
// at: a refusal with a spoilt MAC is still the refusal, not 40.
TEST_F(DeviceQueries, StatusComesBeforeTheCheckOfASignedReply) {
  uint8_t key[kSessionKeySize];
  for (size_t i = 0; i < sizeof(key); ++i) key[i] = static_cast<uint8_t>(0x3D + 7 * i);
  for (Suite suite : {Suite::kGost, Suite::kDstu}) {
    SCOPED_TRACE(suite == Suite::kDstu ? "dstu" : "gost");
    Open(Config(suite, suite == Suite::kDstu ? 14 : 11));
    token_->OpenSession(key);
    connection_->sessionOpen = 1;
    std::memcpy(connection_->sessionKey, key, sizeof(key));
    for (uint8_t command : {wire::kGetInfo, wire::kGetState}) {
      token_->InjectFault({FaultKind::kForceStatus, command, 0, 1, kStatusNotAuthenticated});
      token_->InjectFault({FaultKind::kWrongMac, command, 0, 1, 0});
    }
    DeviceInfoRecord info = {};
    EXPECT_EQ(ReadDeviceInfo(connection_, &info), kStatusNotAuthenticated);
    EXPECT_EQ(info.serial, 0u);
    EXPECT_EQ(QueryDeviceStatus(connection_, 0), kStatusNotAuthenticated);
  }
}

// The request bytes of both queries, and a reply's status handed back with
// the caller's record left alone.
TEST_F(DeviceQueries, JournalAndStateRequestsOnTheWire) {
  std::vector<uint8_t> reply(63 + 2, 0);
  ScriptedCard card([&](const std::vector<uint8_t>&) { return reply; });
  pcsc_.AddReader(kReader, &card);
  connection_ = OpenReaderContext(0);
  ASSERT_NE(connection_, nullptr);
  connection_->version = 11;

  reply[2] = kStatusNoMoreJournalRecords;
  JournalRecord record = {0x01020304, 1, 2, 3};
  EXPECT_EQ(ReadJournalRecord(connection_, 0xFE, &record), kStatusNoMoreJournalRecords);
  EXPECT_EQ(record.recordValue, 0x01020304u);
  reply[2] = kStatusWrongPassword;
  EXPECT_EQ(QueryDeviceStatus(connection_, 0x7C), kStatusWrongPassword);

  const std::vector<fake_pcsc::TransmitRecord> sent = pcsc_.Transmits();
  ASSERT_EQ(sent.size(), 2u);
  std::vector<uint8_t> journal(69, 0);
  std::memcpy(journal.data(), "\xFF\x14\x00\x00\x3F\x04\x00\xFE", 8);
  journal.back() = 0x42;
  EXPECT_EQ(sent[0].apdu, journal);
  std::vector<uint8_t> state(69, 0);
  std::memcpy(state.data(), "\xFF\x14\x00\x00\x3F\x05\x00\x00\x7C", 9);
  state.back() = 0x42;
  EXPECT_EQ(sent[1].apdu, state);
}

}  // namespace
