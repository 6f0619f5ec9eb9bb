// One block to the token and back: the APDU on the wire, the reply copied
// in, the failures, and the reader mutex around the transmission.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "transport/link/connection_memory.h"
#include "transport/link/device_lock.h"
#include "transport/shared/shared_blocks.h"
#include "transport/link/token_exchange.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::FakePcsc;
using fake_pcsc::ScriptedCard;

constexpr char kReader[] = "ZVT V.Tok Nerit-1C exchange";

std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

SecureBlock PatternBlock() {
  SecureBlock block;
  const std::vector<uint8_t> bytes = Pattern(sizeof(block.bytes), 0x31);
  std::memcpy(block.bytes, bytes.data(), bytes.size());
  block.bytes[0] = kDirectionRequest;
  return block;
}

// A reader with a card that answers `response` to everything and remembers
// what it was sent, and an open bare connection on it.
class TokenExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    pcsc_.AddReader(kReader, &card_);
    connection_ = OpenReaderContext(0);
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override { CloseConnection(connection_); }

  std::vector<uint8_t> response_;
  ScriptedCard card_{[this](const std::vector<uint8_t>&) { return response_; }};
  FakePcsc pcsc_;
  TokenConnection* connection_ = nullptr;
};

struct SuiteCase {
  uint32_t flags;
  size_t blockSize;
  size_t apduSize;
  uint8_t lc;
  uint8_t le;
};

constexpr SuiteCase kSuites[] = {
    {0, 64, 69, 0x3F, 0x42},
    {0x08000000, 76, 81, 0x4B, 0x4E},
    {0xF7FFFFFF, 64, 69, 0x3F, 0x42},  // every bit but the suite's
};

TEST_F(TokenExchange, SendsTheBlockAfterItsDirectionByteInTheSuiteSize) {
  for (const SuiteCase& suite : kSuites) {
    SCOPED_TRACE(suite.flags);
    connection_->flags = suite.flags;
    response_ = Pattern(suite.blockSize + 1, 0x90);
    SecureBlock block = PatternBlock();
    const size_t before = pcsc_.Transmits().size();

    ASSERT_EQ(TransmitBlock(connection_, &block), kStatusSuccess);

    const std::vector<fake_pcsc::TransmitRecord> sent = pcsc_.Transmits();
    ASSERT_EQ(sent.size(), before + 1);
    const std::vector<uint8_t>& apdu = sent.back().apdu;
    EXPECT_EQ(sent.back().card, connection_->card);
    EXPECT_EQ(sent.back().receiveSize, kApduBufferSize);
    ASSERT_EQ(apdu.size(), suite.apduSize);
    const std::vector<uint8_t> header = {0xFF, 0x14, 0x00, 0x00, suite.lc};
    EXPECT_EQ(std::vector<uint8_t>(apdu.begin(), apdu.begin() + 5), header);
    const SecureBlock request = PatternBlock();
    EXPECT_EQ(0, std::memcmp(apdu.data() + 5, request.bytes + 1, suite.blockSize - 1));
    EXPECT_EQ(apdu.back(), suite.le);
  }
}

TEST_F(TokenExchange, CopiesTheReplyWhateverItsStatusWord) {
  struct Case {
    uint32_t flags;
    std::vector<uint8_t> statusWord;
  };
  const Case cases[] = {
      {0, {0x90, 0x00}},
      {0, {0x6A, 0x82}},
      {0, {}},  // exactly the reply block, no status word
      {0x08000000, {0x90, 0x00}},
      {0x08000000, {0x6F, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " sw bytes " << c.statusWord.size());
    connection_->flags = c.flags;
    const size_t carried = SecureBlockSize(c.flags) - 1;
    const std::vector<uint8_t> reply = Pattern(carried, 0xA0);
    response_ = reply;
    response_.insert(response_.end(), c.statusWord.begin(), c.statusWord.end());
    SecureBlock block = PatternBlock();
    const SecureBlock untouched = block;

    ASSERT_EQ(TransmitBlock(connection_, &block), kStatusSuccess);

    EXPECT_EQ(block.bytes[0], kDirectionReply);
    EXPECT_EQ(0, std::memcmp(block.bytes + 1, reply.data(), carried));
    // Bytes past the suite's block are not the exchange's.
    EXPECT_EQ(0, std::memcmp(block.bytes + 1 + carried, untouched.bytes + 1 + carried,
                             sizeof(block.bytes) - 1 - carried));
  }
}

TEST_F(TokenExchange, FailedOrShortExchangeAnswers2AndKeepsTheRequest) {
  struct Case {
    const char* what;
    uint32_t flags;
    size_t responseLength;
    bool failTransmit;
  };
  const Case cases[] = {
      {"pc/sc failure", 0, 65, true},
      {"no response", 0, 0, false},
      {"one byte short", 0, 62, false},
      {"status word only", 0, 2, false},
      {"one byte short, dstu", 0x08000000, 74, false},
      {"gost-sized reply to a dstu block", 0x08000000, 65, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connection_->flags = c.flags;
    response_ = Pattern(c.responseLength, 0x55);
    if (c.failTransmit) pcsc_.InjectFailure(Call::kTransmit, kPcscNotTransacted);
    SecureBlock block = PatternBlock();
    const SecureBlock request = block;

    EXPECT_EQ(TransmitBlock(connection_, &block), kStatusSendFailed);
    EXPECT_EQ(0, std::memcmp(block.bytes, request.bytes, sizeof(block.bytes)));
  }
}

TEST(BlockPayloadSize, FollowsTheSuiteBit) {
  struct Case {
    uint32_t flags;
    size_t payload;
  };
  const Case cases[] = {{0, 56}, {0x08000000, 64}, {0xF7FFFFFF, 56}, {0xFFFFFFFF, 64}};
  for (const Case& c : cases) {
    TokenConnection connection{};
    connection.flags = c.flags;
    EXPECT_EQ(BlockPayloadSize(&connection), c.payload) << c.flags;
  }
}

// Whether another thread can take the mutex within the wait.
bool OtherThreadAcquires(const char* name, uint32_t waitMs) {
  bool acquired = false;
  std::thread other([&] {
    NamedMutex* mutex = OpenNamedMutex(name);
    if (mutex == nullptr) return;
    const MutexWaitResult result = WaitNamedMutex(mutex, waitMs);
    acquired = result == kMutexAcquired || result == kMutexAbandoned;
    if (acquired) ReleaseNamedMutex(mutex);
    CloseNamedMutex(mutex);
  });
  other.join();
  return acquired;
}

TEST_F(TokenExchange, ReleasesTheReaderMutexOnceForEveryTake) {
  const char* mutexName = "Global\\VTNerit1COpenMutex exchange";
  response_ = Pattern(65, 0);
  SecureBlock block = PatternBlock();

  EXPECT_EQ(TransmitBlock(connection_, &block), kStatusSuccess);
  EXPECT_TRUE(OtherThreadAcquires(mutexName, 5000)) << "after a reply";

  pcsc_.InjectFailure(Call::kTransmit, kPcscRemovedCard);
  EXPECT_EQ(TransmitBlock(connection_, &block), kStatusSendFailed);
  EXPECT_TRUE(OtherThreadAcquires(mutexName, 5000)) << "after a failure";

  // A caller holding the mutex around a sequence keeps it after each exchange.
  ASSERT_EQ(LockDevice(connection_), kStatusSuccess);
  EXPECT_EQ(TransmitBlock(connection_, &block), kStatusSuccess);
  EXPECT_EQ(TransmitBlock(connection_, &block), kStatusSuccess);
  EXPECT_FALSE(OtherThreadAcquires(mutexName, 50)) << "still the caller's";
  UnlockDevice(connection_);
  EXPECT_TRUE(OtherThreadAcquires(mutexName, 5000)) << "after the caller's release";
}

TEST(TransmitBlockMutex, BusyMutexAnswers24AndSendsNothing) {
  constexpr char kBusyReader[] = "ZVT V.Tok Nerit-1C busy";
  ScriptedCard card{[](const std::vector<uint8_t>&) { return Pattern(65, 0); }};
  FakePcsc pcsc;
  pcsc.AddReader(kBusyReader, &card);
  TokenConnection* connection = OpenReaderContext(0);
  ASSERT_NE(connection, nullptr);
  SetNamedMutexWaitForTesting(100);

  std::atomic<bool> held{false};
  std::atomic<bool> done{false};
  std::thread holder([&] {
    NamedMutex* mutex = OpenNamedMutex("Global\\VTNerit1COpenMutex busy");
    const MutexWaitResult taken = WaitNamedMutex(mutex, 5000);
    if (taken == kMutexAcquired || taken == kMutexAbandoned) {
      held = true;
      for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ReleaseNamedMutex(mutex);
    }
    held = true;  // let the waiter go on, and fail its checks, when the mutex could not be taken
    CloseNamedMutex(mutex);
  });
  for (int i = 0; i < 1000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  SecureBlock block = PatternBlock();
  const SecureBlock request = block;
  EXPECT_EQ(TransmitBlock(connection, &block), kStatusBusy);
  EXPECT_EQ(0, std::memcmp(block.bytes, request.bytes, sizeof(block.bytes)));
  EXPECT_EQ(pcsc.CallCount(Call::kTransmit), 0u);
  done = true;
  holder.join();

  // Once the holder is gone the exchange goes through.
  EXPECT_EQ(TransmitBlock(connection, &block), kStatusSuccess);

  // Without a mutex (it could not be made) nothing is ever sent.
  CloseNamedMutex(connection->readerMutex);
  connection->readerMutex = nullptr;
  EXPECT_EQ(TransmitBlock(connection, &block), kStatusBusy);
  EXPECT_EQ(pcsc.CallCount(Call::kTransmit), 1u);

  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  CloseConnection(connection);
}

}  // namespace
