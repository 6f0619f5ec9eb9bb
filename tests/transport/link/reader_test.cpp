// Token readers: names, the walk over the reader list, bare connections and
// their closing, and the probe that asks a token for its serial number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/connection_memory.h"
#include "transport/link/device_lock.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::EmulatedCard;
using fake_pcsc::FakePcsc;
using token_emulator::EmulatedToken;
using token_emulator::TokenConfig;

const std::string kPrefix = "ZVT V.Tok Nerit-1C";

TEST(ReaderMutexName, FollowsTheReaderNameAfterThePrefix) {
  struct Case {
    std::string reader;
    std::string mutexName;  // empty: not a token reader
  };
  const Case cases[] = {
      {kPrefix + " 0", "Global\\VTNerit1COpenMutex 0"},
      {kPrefix, "Global\\VTNerit1COpenMutex"},
      {kPrefix + " 00 01", "Global\\VTNerit1COpenMutex 00 01"},
      {"ZVT V.Tok Nerit-1D 0", ""},  // differs in the 18th character
      {"zvt V.Tok Nerit-1C 0", ""},
      {"ZVT V.Tok Nerit-1", ""},
      {"", ""},
      {kPrefix + std::string(262, 'x'), "Global\\VTNerit1COpenMutex" + std::string(262, 'x')},
      {kPrefix + std::string(263, 'x'), ""},  // 281 characters: would not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader.substr(0, 40));
    char name[kReaderMutexNameSize];
    std::memset(name, 0x7E, sizeof(name));
    EXPECT_EQ(BuildReaderMutexName(name, c.reader.c_str()), name);
    EXPECT_EQ(std::string(name), c.mutexName);
    EXPECT_EQ(IsTokenReaderName(c.reader.c_str()), !c.mutexName.empty());
  }
}

// Readers in a given order; `token` readers hold an emulated token.
class TokenReader : public ::testing::Test {
 protected:
  EmulatedToken& NewToken(uint32_t serial, token_emulator::Suite suite = token_emulator::Suite::kGost) {
    TokenConfig config;
    config.serial = serial;
    config.suite = suite;
    config.version = suite == token_emulator::Suite::kDstu ? 14 : 13;
    tokens_.push_back(std::make_unique<EmulatedToken>(config));
    cards_.push_back(std::make_unique<EmulatedCard>(*tokens_.back()));
    return *tokens_.back();
  }
  void AddTokenReader(const std::string& name, uint32_t serial,
                      token_emulator::Suite suite = token_emulator::Suite::kGost) {
    NewToken(serial, suite);
    pcsc_.AddReader(name, cards_.back().get());
  }
  void ExpectNothingOpen() {
    EXPECT_EQ(pcsc_.OpenCards(), 0u);
    EXPECT_EQ(pcsc_.OpenContexts(), 0u);
  }

  std::vector<std::unique_ptr<EmulatedToken>> tokens_;
  std::vector<std::unique_ptr<EmulatedCard>> cards_;
  FakePcsc pcsc_;
};

TEST_F(TokenReader, CountsOnlyTokenReadersInListOrder) {
  pcsc_.AddReader("Other Reader 00 00", nullptr);
  AddTokenReader(kPrefix + " A", 111111);
  AddTokenReader("ZVT V.Tok Nerit-1D B", 222222);  // not a token reader
  AddTokenReader("Generic CCID 00 00", 333333);
  AddTokenReader(kPrefix + " C", 444444);

  struct Case {
    uint32_t index;
    std::string reader;  // empty: none
    std::string mutexName;
  };
  const Case cases[] = {
      {0, kPrefix + " A", "Global\\VTNerit1COpenMutex A"},
      {1, kPrefix + " C", "Global\\VTNerit1COpenMutex C"},
      {2, "", ""},
      {0xFFFFFFFF, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const size_t connectsBefore = pcsc_.Connects().size();
    uint32_t context = 0xDEAD;
    char name[kReaderMutexNameSize] = {};
    const uint32_t card = ConnectReader(c.index, &context, name);
    if (c.reader.empty()) {
      EXPECT_EQ(card, 0u);
      EXPECT_EQ(context, 0u);
      EXPECT_EQ(pcsc_.Connects().size(), connectsBefore);
      ExpectNothingOpen();
      continue;
    }
    ASSERT_NE(card, 0u);
    const fake_pcsc::ConnectRecord connect = pcsc_.Connects().back();
    EXPECT_EQ(connect.reader, c.reader);
    EXPECT_EQ(connect.card, card);
    EXPECT_EQ(connect.context, context);
    EXPECT_EQ(connect.shareMode, kPcscShareShared);
    EXPECT_EQ(connect.protocols, kPcscProtocolT1);
    EXPECT_STREQ(name, c.mutexName.c_str());
    EXPECT_TRUE(pcsc_.IsCardOpen(card));
    EXPECT_TRUE(pcsc_.IsContextOpen(context));
    Pcsc().disconnect(card, kPcscLeaveCard);
    Pcsc().releaseContext(context);
  }
}

TEST_F(TokenReader, ATokenReaderWithoutATokenEndsTheWalk) {
  pcsc_.AddReader(kPrefix + " empty", nullptr);
  AddTokenReader(kPrefix + " full", 123456);
  uint32_t context = 0;
  char name[kReaderMutexNameSize];

  EXPECT_EQ(ConnectReader(0, &context, name), 0u);
  ExpectNothingOpen();
  uint32_t serial = 0;
  EXPECT_EQ(ProbeReaderSerial(0, &serial), kStatusNotFound);
  EXPECT_EQ(serial, 0u);
  ExpectNothingOpen();
  // The reader after it is still reachable by its own index.
  EXPECT_EQ(ProbeReaderSerial(1, &serial), kStatusSuccess);
  EXPECT_EQ(serial, 123456u);
}

TEST_F(TokenReader, EveryPcscFailureLeavesNothingOpen) {
  AddTokenReader(kPrefix + " 0", 100001);
  struct Case {
    const char* what;
    Call call;          // the call made to fail, or kTransmit for none
    std::string list;   // raw reader list in place of the real one, when not empty
  };
  const std::string longList = std::string(2100, 'r') + '\0' + kPrefix + " 0" + '\0' + '\0';
  const Case cases[] = {
      {"no service", Call::kEstablish, ""},
      {"listing fails", Call::kList, ""},
      {"connect fails", Call::kConnect, ""},
      {"empty list", Call::kTransmit, std::string(1, '\0')},
      {"empty first name", Call::kTransmit, std::string(1, '\0') + kPrefix + " 0" + '\0' + '\0'},
      {"list longer than the buffer", Call::kTransmit, longList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three tries below: ConnectReader, OpenReaderContext, ProbeReaderSerial.
    if (c.call != Call::kTransmit) pcsc_.InjectFailure(c.call, kPcscNoService, 0, 3);
    if (!c.list.empty()) pcsc_.SetRawReaderList(c.list);
    uint32_t context = 0xDEAD;
    char name[kReaderMutexNameSize];
    EXPECT_EQ(ConnectReader(0, &context, name), 0u);
    EXPECT_EQ(context, 0u);
    ExpectNothingOpen();
    EXPECT_EQ(OpenReaderContext(0), nullptr);
    uint32_t serial = 0;
    EXPECT_EQ(ProbeReaderSerial(0, &serial), kStatusNotFound);
    ExpectNothingOpen();
    // The next call is served as usual again.
    pcsc_.SetRawReaderList(std::string(kPrefix + " 0") + '\0' + '\0');
    EXPECT_EQ(ProbeReaderSerial(0, &serial), kStatusSuccess);
  }
}

TEST_F(TokenReader, ProbeSendsOneGostSizedGetInfoAndClosesEverything) {
  AddTokenReader(kPrefix + " gost", 100200);
  AddTokenReader(kPrefix + " dstu", 987654, token_emulator::Suite::kDstu);
  struct Case {
    uint32_t index;
    uint32_t serial;
  };
  for (const Case c : {Case{0, 100200}, Case{1, 987654}}) {
    SCOPED_TRACE(c.index);
    const size_t before = pcsc_.Transmits().size();
    uint32_t serial = 0;
    EXPECT_EQ(ProbeReaderSerial(c.index, &serial), kStatusSuccess);
    EXPECT_EQ(serial, c.serial);
    const std::vector<fake_pcsc::TransmitRecord> sent = pcsc_.Transmits();
    ASSERT_EQ(sent.size(), before + 1);
    std::vector<uint8_t> expected(69, 0);
    expected[0] = 0xFF;
    expected[1] = 0x14;
    expected[4] = 0x3F;
    expected[5] = 0x0D;  // GetInfo, level 0, parameter 0, data and MAC zero
    expected[68] = 0x42;
    EXPECT_EQ(sent.back().apdu, expected);
    EXPECT_EQ(tokens_[c.index]->CountCommand(0x0D), 1u);
    ExpectNothingOpen();
  }
}

TEST_F(TokenReader, ProbeAnswersAFailedExchangeOrTheReplyStatus) {
  EmulatedToken& token = NewToken(555555);
  pcsc_.AddReader(kPrefix + " 0", cards_.back().get());
  uint32_t serial = 7;

  pcsc_.InjectFailure(Call::kTransmit, kPcscRemovedCard);
  EXPECT_EQ(ProbeReaderSerial(0, &serial), kStatusSendFailed);
  ExpectNothingOpen();

  token_emulator::Fault busy;
  busy.kind = token_emulator::FaultKind::kForceStatus;
  busy.value = kStatusBusy;
  token.InjectFault(busy);
  EXPECT_EQ(ProbeReaderSerial(0, &serial), kStatusBusy);
  EXPECT_EQ(serial, 7u);
  ExpectNothingOpen();
}

std::vector<uint8_t> g_freedRecord;

void KeepFreedRecord(const TokenConnection* connection) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(connection);
  g_freedRecord.assign(bytes, bytes + sizeof(*connection));
}

TEST_F(TokenReader, CloseWipesTheWholeRecordAndClosesWhatItOpened) {
  AddTokenReader(kPrefix + " 0", 100001);
  TokenConnection* connection = OpenReaderContext(0);
  ASSERT_NE(connection, nullptr);
  EXPECT_NE(connection->readerMutex, nullptr);
  EXPECT_EQ(connection->serial, 0u);
  EXPECT_EQ(connection->flags, 0u);
  EXPECT_EQ(connection->version, 0u);
  EXPECT_EQ(connection->borrowed, 0u);
  const uint32_t card = connection->card;
  const uint32_t context = connection->scardContext;
  EXPECT_TRUE(pcsc_.IsCardOpen(card));
  EXPECT_TRUE(pcsc_.IsContextOpen(context));

  // What a live connection holds, serial aside (it would look for a session slot).
  connection->flags = 0x08000000;
  connection->version = 14;
  connection->sessionOpen = 1;
  std::memset(connection->sessionKey, 0xA5, sizeof(connection->sessionKey));
  std::memset(connection->publicArea, 0xA5, sizeof(connection->publicArea));
  std::memset(connection->privateArea, 0xA5, sizeof(connection->privateArea));
  std::memset(connection->storedPassword, 0xA5, sizeof(connection->storedPassword));
  connection->lastSampleLength = 8;
  std::memset(connection->lastSample, 0xA5, sizeof(connection->lastSample));

  g_freedRecord.clear();
  SetConnectionFreeHookForTesting(KeepFreedRecord);
  EXPECT_EQ(CloseConnection(connection), kStatusSuccess);
  SetConnectionFreeHookForTesting(nullptr);

  ASSERT_EQ(g_freedRecord.size(), sizeof(TokenConnection));
  EXPECT_EQ(g_freedRecord, std::vector<uint8_t>(sizeof(TokenConnection), 0));
  EXPECT_EQ(pcsc_.Disconnected(), std::vector<uint32_t>{card});
  EXPECT_EQ(pcsc_.ReleasedContexts(), std::vector<uint32_t>{context});
  ExpectNothingOpen();
  EXPECT_EQ(CloseConnection(nullptr), kStatusSuccess);
}

TEST_F(TokenReader, CloseLeavesBorrowedHandlesToTheHost) {
  AddTokenReader(kPrefix + " 0", 100001);
  const uint32_t hostContext = pcsc_.HostEstablishContext();
  const uint32_t hostCard = pcsc_.HostConnect(hostContext, kPrefix + " 0");
  ASSERT_NE(hostCard, 0u);
  TokenConnection* connection = AllocateConnection();
  ASSERT_NE(connection, nullptr);
  connection->card = hostCard;
  connection->scardContext = hostContext;
  connection->borrowed = 1;
  connection->readerMutex = CreateReaderMutex("Global\\VTNerit1COpenMutex 0");

  EXPECT_EQ(CloseConnection(connection), kStatusSuccess);

  EXPECT_TRUE(pcsc_.IsCardOpen(hostCard));
  EXPECT_TRUE(pcsc_.IsContextOpen(hostContext));
  EXPECT_EQ(pcsc_.CallCount(Call::kDisconnect), 0u);
  EXPECT_EQ(pcsc_.CallCount(Call::kRelease), 0u);
}

}  // namespace
