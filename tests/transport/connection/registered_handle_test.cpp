// Connections on card handles that the host registered: the number
// classification, the handle used as given and never disconnected, its
// reader name checked within the attribute buffer, and every failure of
// that path leaving the host's handles alone.
#include "transport/connection/registered_handle_card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "tests/transport/connection/connection_fixture.h"
#include "transport/connection/open_connection.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/shared/shared_blocks.h"

namespace connection_test {
namespace {

using fake_pcsc::Call;
using token_emulator::FaultKind;

class RegisteredHandles : public ConnectionTest {
 protected:
  void TearDown() override {
    ClearTable();
    ConnectionTest::TearDown();
  }

  static void ClearTable() {
    if (!EnsureHandleTable()) return;
    RegisteredHandleTable& table = ProcessHandleTable();
    LocalLockHolder hold(&table.lock);
    for (RegisteredHandle& entry : table.entries) entry = {};
  }

  // The host's own handles on that reader, put into entry index.
  void PutEntry(uint32_t index, uint32_t context, uint32_t card) {
    ASSERT_TRUE(EnsureHandleTable());
    RegisteredHandleTable& table = ProcessHandleTable();
    LocalLockHolder hold(&table.lock);
    table.entries[index] = {context, card};
  }

  // Registers host handles on the reader as the host does; the number.
  uint32_t RegisterHost(const std::string& reader) {
    hostContext_ = Pcsc().HostEstablishContext();
    hostCard_ = Pcsc().HostConnect(hostContext_, reader);
    uint8_t pair[8];
    StoreLe32(pair, hostContext_);
    StoreLe32(pair + 4, hostCard_);
    uint32_t number = 0;
    EXPECT_EQ(RegisterHandle(pair, &number), kStatusSuccess);
    return number;
  }

  // The plug-in neither made nor gave back a handle.
  void ExpectHostHandlesUntouched() {
    EXPECT_EQ(Pcsc().CallCount(Call::kEstablish), 0u);
    EXPECT_EQ(Pcsc().CallCount(Call::kConnect), 0u);
    EXPECT_TRUE(Pcsc().Disconnected().empty());
    EXPECT_TRUE(Pcsc().ReleasedContexts().empty());
    EXPECT_TRUE(Pcsc().IsCardOpen(hostCard_));
    EXPECT_TRUE(Pcsc().IsContextOpen(hostContext_));
  }

  uint32_t hostContext_ = 0;
  uint32_t hostCard_ = 0;
};

// Which device numbers are handle numbers, and what opening each gives:
// 999,679 is searched for as a serial; 999,680 and 999,807 are the entries
// 0 and 127; 999,808, 0x1F4100 and "-1" (0xFFFFFFFF) are handle numbers of
// no entry and open nothing, without a PC/SC call.
TEST_F(RegisteredHandles, NumbersAreClassifiedByTheirHandleBits) {
  Token& token = AddToken(ReaderName("t"), Config(999679));
  const uint32_t context = Pcsc().HostEstablishContext();
  const uint32_t card0 = Pcsc().HostConnect(context, ReaderName("t"));
  const uint32_t card127 = Pcsc().HostConnect(context, ReaderName("t"));
  PutEntry(0, context, card0);
  PutEntry(127, context, card127);

  const struct {
    uint32_t number;
    bool handle;
    bool opens;
    uint32_t card;  // the host's card it opens on (0: its own)
  } cases[] = {
      {999679, false, true, 0},
      {999680, true, true, card0},
      {999807, true, true, card127},
      {999808, true, false, 0},
      {0x1F4100, true, false, 0},
      {static_cast<uint32_t>(-1), true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(IsHandleNumber(c.number), c.handle);
    const size_t attribs = Pcsc().CallCount(Call::kGetAttrib);
    const size_t connects = Pcsc().CallCount(Call::kConnect);
    TokenConnection* connection = OpenConnection(c.number);
    ASSERT_EQ(connection != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(Pcsc().CallCount(Call::kGetAttrib), attribs);
      EXPECT_EQ(Pcsc().CallCount(Call::kConnect), connects);
      continue;
    }
    EXPECT_EQ(connection->serial, 999679u);
    EXPECT_EQ(connection->borrowed, c.handle ? 1u : 0u);
    if (c.handle) {
      EXPECT_EQ(connection->card, c.card);
      EXPECT_EQ(connection->scardContext, context);
    }
    CloseConnection(connection);
  }
  EXPECT_TRUE(Pcsc().IsCardOpen(card0));
  EXPECT_TRUE(Pcsc().IsCardOpen(card127));
  EXPECT_TRUE(Pcsc().IsContextOpen(context));
  EXPECT_EQ(token.Count(0x0D), 3u);
}

// The host's handles are the connection's, its reader's mutex is named after
// the reader, and closing the connection leaves them as the host had them.
TEST_F(RegisteredHandles, AHandleIsUsedAsGivenAndNeverDisconnected) {
  Token& token = AddToken(ReaderName("h"), Config(360001, 14));
  const uint32_t number = RegisterHost(ReaderName("h"));
  ASSERT_EQ(number, kHandleNumberBase);
  TokenConnection* connection = nullptr;
  ASSERT_EQ(OpenConnectionById(number, &connection), kStatusSuccess);
  EXPECT_EQ(connection->card, hostCard_);
  EXPECT_EQ(connection->scardContext, hostContext_);
  EXPECT_EQ(connection->borrowed, 1u);
  EXPECT_EQ(connection->serial, 360001u);
  EXPECT_EQ(connection->version, 14);
  EXPECT_EQ(OpenCount(360001), 1u);
  EXPECT_EQ(Pcsc().CallCount(Call::kGetAttrib), 1u);
  EXPECT_EQ(token.Count(0x0D), 1u);
  CloseConnection(connection);
  EXPECT_EQ(OpenCount(360001), 0u);
  ExpectHostHandlesUntouched();

  // The entry stays: the handle opens again.
  connection = OpenConnection(number);
  ASSERT_NE(connection, nullptr);
  CloseConnection(connection);
  ExpectHostHandlesUntouched();
}

// Every way the handle path fails: nothing opened, the host's handles left
// alone, no slot count moved, the record wiped.
TEST_F(RegisteredHandles, EveryFailureOfTheHandlePathLeavesTheHostsHandles) {
  enum class Failure { kFreeEntry, kNoCard, kAttribute, kOtherReader, kDeviceInfo, kAttach, kLoad };
  const struct {
    const char* name;
    Failure failure;
  } cases[] = {
      {"free entry", Failure::kFreeEntry},   {"context only", Failure::kNoCard},
      {"no reader name", Failure::kAttribute}, {"other reader", Failure::kOtherReader},
      {"device info", Failure::kDeviceInfo}, {"attach", Failure::kAttach},
      {"area load", Failure::kLoad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTable();
    pcsc_.reset();
    tokens_.clear();
    Token& token = AddToken(ReaderName("f"), Config(370001));
    Token other(Config(370002));
    Pcsc().AddReader("Other Vendor Reader" + suffix_, &other.card);
    uint32_t number = RegisterHost(c.failure == Failure::kOtherReader ? "Other Vendor Reader" + suffix_
                                                                       : ReaderName("f"));
    size_t filled = 0;
    switch (c.failure) {
      case Failure::kFreeEntry:
        ASSERT_EQ(UnregisterHandle(number), kStatusSuccess);
        break;
      case Failure::kNoCard:
        PutEntry(number & ~kHandleNumberBase, hostContext_, 0);
        break;
      case Failure::kAttribute:
        Pcsc().InjectFailure(Call::kGetAttrib, kPcscInvalidHandle);
        break;
      case Failure::kDeviceInfo:
        token.token.InjectFault({FaultKind::kForceStatus, 0x0D, 0, 1, 40});
        break;
      case Failure::kAttach:
        ASSERT_TRUE(EnsureSharedMemory());
        ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
        for (uint32_t i = 0; i < kSharedSlotCount; ++i) {
          if (SessionSlotAt(i)->serial == 0) {
            SessionSlotAt(i)->serial = 600000 + i;
            ++filled;
          }
        }
        UnlockSharedBlocks();
        break;
      case Failure::kLoad:
        token.token.InjectFault({FaultKind::kDropReply, 0x0B, 0, 1, 0});
        break;
      case Failure::kOtherReader:
        break;
    }
    freed_ = 0;
    freedDirty_ = 0;
    EXPECT_EQ(OpenConnection(number), nullptr);
    EXPECT_EQ(freed_, 1);
    EXPECT_EQ(freedDirty_, 0u);
    EXPECT_TRUE(other.token.Log().empty());
    EXPECT_EQ(OpenCount(370001), 0u);
    ExpectHostHandlesUntouched();
    if (filled != 0) {
      ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
      for (uint32_t i = 0; i < kSharedSlotCount; ++i) {
        if (SessionSlotAt(i)->serial >= 600000) SessionSlotAt(i)->serial = 0;
      }
      UnlockSharedBlocks();
    }
  }
}

// A PC/SC table that answers the reader-name attribute as the test says,
// everything else through the fake service.
struct AttributeScript {
  static inline PcscApi api{};
  static inline const PcscApi* service = nullptr;
  static inline std::string value;     // the bytes written, unterminated
  static inline uint32_t returned = 0;  // the length reported
  static inline uint32_t capacity = 0;  // the length the caller offered

  static PcscResult GetAttrib(uint32_t, uint32_t, uint8_t* out, uint32_t* length) {
    capacity = *length;
    if (value.size() > *length) return kPcscInsufficientBuffer;
    std::memcpy(out, value.data(), value.size());
    *length = returned;
    return kPcscSuccess;
  }
  static void Bind() {
    service = &::Pcsc();
    api = *service;
    api.getAttrib = GetAttrib;
    BindPcsc(&api);
  }
};

// The attribute buffer: 256 bytes are offered, a value that fills them is
// terminated after them, and the name is compared only within the length
// returned, whatever bytes lie behind it.
TEST_F(RegisteredHandles, TheReaderNameIsReadWithinItsBuffer) {
  AddToken(ReaderName("b"), Config(380001));
  const uint32_t number = RegisterHost(ReaderName("b"));
  AttributeScript::Bind();
  const std::string full = ReaderName("b") + std::string(300, 'x');
  const struct {
    const char* name;
    size_t written;
    uint32_t returned;
    bool found;
  } cases[] = {
      {"fills the buffer, no terminator", 256, 256, true},
      {"one byte too long", 257, 257, false},
      {"the prefix alone", 256, 18, true},
      {"cut inside the prefix", 256, 17, false},
      {"empty", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AttributeScript::value = full.substr(0, c.written);
    AttributeScript::returned = c.returned;
    char mutexName[kReaderMutexNameSize] = "untouched";
    uint32_t context = 0;
    const uint32_t card = ResolveRegisteredHandle(number, mutexName, &context);
    EXPECT_EQ(AttributeScript::capacity, kReaderSystemNameCapacity);
    EXPECT_EQ(card != 0, c.found);
    if (!c.found) {
      EXPECT_STREQ(mutexName, "untouched");
      continue;
    }
    EXPECT_EQ(card, hostCard_);
    EXPECT_EQ(context, hostContext_);
    const std::string expected =
        std::string(kReaderMutexPrefix) + full.substr(18, c.returned - 18);
    EXPECT_EQ(std::string(mutexName), expected);
  }
  // The whole name as the service reports it: terminated, in the buffer.
  AttributeScript::value = ReaderName("b") + std::string(1, '\0');
  AttributeScript::returned = static_cast<uint32_t>(AttributeScript::value.size());
  char mutexName[kReaderMutexNameSize];
  uint32_t context = 0;
  EXPECT_EQ(ResolveRegisteredHandle(number, mutexName, &context), hostCard_);
  EXPECT_EQ(std::string(mutexName), std::string(kReaderMutexPrefix) + ReaderName("b").substr(18));
  BindPcsc(AttributeScript::service);
}

}  // namespace
}  // namespace connection_test
