// Device information, journal and state of emulated tokens read through a
// real, private pcscd (scripts/pcsc-harness).
#include <gtest/gtest.h>

#include <vector>

#include "tests/common/harness_test.h"
#include "tests/common/identified_connection.h"
#include "tests/common/token_wire_codes.h"
#include "tests/transport/queries/read_journal.h"
#include "tools/token-emulator/reader_link.h"
#include "transport/queries/device_queries.h"
#include "transport/protocol/secure_block.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

// Token 1: GOST, version 13; token 2: DSTU, version 14; three journal records each.
constexpr char kTokensWithJournals[] = "--token 100001:gost:13:3 --token 200002:dstu:14:3";

class E2eDeviceQueries : public HarnessSuite<kTokensWithJournals> {
 protected:
  void TearDown() override { CloseConnection(connection_); }

  // A connection on reader `index` that knows its token's suite and version,
  // from a first read of the device information in the GOST size.
  void Connect(uint32_t index, DeviceInfoRecord* info) {
    connection_ = OpenIdentifiedConnection(index, info);
    ASSERT_NE(connection_, nullptr);
  }

  TokenConnection* connection_ = nullptr;
};

TEST_F(E2eDeviceQueries, ReadsTheDeviceInformationInEachSuite) {
  struct Case {
    uint32_t serial;
    uint8_t version;
    bool dstu;
  };
  const Case cases[] = {{100001, 13, false}, {200002, 14, true}};
  for (uint32_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const uint32_t before = harness_->CountAtToken(static_cast<int>(index) + 1, wire::kGetInfo);
    DeviceInfoRecord probe = {};
    Connect(index, &probe);
    DeviceInfoRecord info = {};
    ASSERT_EQ(ReadDeviceInfo(connection_, &info), kStatusSuccess);
    EXPECT_EQ(info.serial, cases[index].serial);
    EXPECT_EQ(info.version, cases[index].version);
    EXPECT_EQ(IsDstuSuite(info.flags), cases[index].dstu);
    EXPECT_EQ(info.stateByte & kStateBusyBit, 0);
    EXPECT_EQ(harness_->CountAtToken(static_cast<int>(index) + 1, wire::kGetInfo), before + 2);
    CloseConnection(connection_);
    connection_ = nullptr;
  }
}

TEST_F(E2eDeviceQueries, AsksABusyTokenAgain) {
  DeviceInfoRecord info = {};
  Connect(0, &info);
  // Fault: busy state bit, any command, skip 0, the next 2 replies.
  token_emulator::LinkClient link(harness_->TokenSocket(1));
  std::vector<uint8_t> accepted;
  ASSERT_TRUE(link.Call(token_emulator::kLinkFault, {0, 1, 0, 0, 2, 0}, accepted));
  ASSERT_EQ(accepted, std::vector<uint8_t>{1});
  const uint32_t before = harness_->CountAtToken(1, wire::kGetInfo);

  ASSERT_EQ(ReadDeviceInfo(connection_, &info), kStatusSuccess);
  EXPECT_EQ(info.serial, 100001u);
  EXPECT_EQ(info.stateByte & kStateBusyBit, 0);
  EXPECT_EQ(harness_->CountAtToken(1, wire::kGetInfo), before + 3);
}

TEST_F(E2eDeviceQueries, ReadsTheJournalToItsEndAndTheState) {
  for (uint32_t index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    DeviceInfoRecord info = {};
    Connect(index, &info);
    ASSERT_EQ(JournalSupported(connection_), 1);
    uint32_t status = 0;
    const std::vector<JournalRecord> journal = ReadWholeJournal(connection_, &status);
    EXPECT_EQ(status, kStatusNoMoreJournalRecords);
    ASSERT_EQ(journal.size(), 3u);
    // The emulator's made-up records: value 0x1000 + i, operations 5, 1, 2, detail i % 3 + 1.
    const uint8_t operations[] = {5, 1, 2};
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(journal[i].recordValue, 0x1000 + i);
      EXPECT_EQ(journal[i].operation, operations[i]);
      EXPECT_EQ(journal[i].status, 0);
      EXPECT_EQ(journal[i].detail, i % 3 + 1);
    }
    EXPECT_EQ(harness_->CountAtToken(static_cast<int>(index) + 1, wire::kReadJournal), 4u);
    EXPECT_EQ(QueryDeviceStatus(connection_, 0), kStatusSuccess);
    CloseConnection(connection_);
    connection_ = nullptr;
  }
}

}  // namespace
