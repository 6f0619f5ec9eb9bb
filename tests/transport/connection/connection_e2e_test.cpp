// Connections through a real, private pcscd (scripts/pcsc-harness): by
// serial on the second of two tokens, from this process and from a second
// one; a removed token not found; a handle that the host made with
// pcsc-lite and registered.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/byte_order.h"
#include "platform/pcsc.h"
#include "tests/common/harness_test.h"
#include "tests/common/token_wire_codes.h"
#include "transport/connection/open_connection.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/shared/shared_blocks.h"

namespace {

constexpr uint8_t kGetTime = 0x02;
constexpr uint8_t kSetTime = 0x03;
constexpr uint8_t kReadPage = 0x0B;
constexpr uint8_t kKeyReads[] = {0x0E, 0x0F, 0x10, 0x11};

// The tokens' clocks start at the host's time and run: set-up reads them
// and leaves them alone.
inline constexpr char kClockedTokens[] =
    "--token 100001:gost:13 --other --token 200002:dstu:14 --clock now --clock-runs";

class E2eConnection : public HarnessSuite<kClockedTokens> {
 protected:
  static void SetUpTestSuite() {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".e2econn%d", static_cast<int>(getpid()));
    SetSharedObjectNameSuffixForTesting(suffix);
    HarnessSuite<kClockedTokens>::SetUpTestSuite();
  }

  // What token n has answered so far, by kind.
  struct Counts {
    uint32_t getInfo, pages, keys, getTime, setTime;
    uint32_t All() const { return getInfo + pages + keys + getTime + setTime; }
    Counts operator-(const Counts& o) const {
      return {getInfo - o.getInfo, pages - o.pages, keys - o.keys, getTime - o.getTime,
              setTime - o.setTime};
    }
  };
  static Counts At(int n) {
    Counts c{harness_->CountAtToken(n, wire::kGetInfo), harness_->CountAtToken(n, kReadPage), 0,
             harness_->CountAtToken(n, kGetTime), harness_->CountAtToken(n, kSetTime)};
    for (uint8_t command : kKeyReads) c.keys += harness_->CountAtToken(n, command);
    return c;
  }
  static void Print(const char* what, const Counts& first, const Counts& second) {
    std::printf("[ counts   ] %s: token 1 GetInfo %u; token 2 GetInfo %u, ReadPage %u, key reads %u,"
                " GetTime %u, SetTime %u; %u exchanges in all\n",
                what, first.getInfo, second.getInfo, second.pages, second.keys, second.getTime,
                second.setTime, first.All() + second.All());
  }
};

// A second process opens the same token: its set-up is GetInfo of each
// token reader searched and the clock read, nothing of the area or keys.
int OpenInChild(uint32_t serial) {
  const pid_t child = fork();
  if (child == 0) {
    TokenConnection* connection = OpenConnection(serial);
    const bool opened = connection != nullptr && connection->serial == serial;
    CloseConnection(connection);
    _exit(opened ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(E2eConnection, OpensTheSecondTokenBySerialFromThisProcessAndAnother) {
  const Counts first0 = At(1), second0 = At(2);
  TokenConnection* connection = OpenConnection(200002);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->serial, 200002u);
  EXPECT_EQ(connection->version, 14);
  EXPECT_EQ(connection->borrowed, 0u);
  const Counts fresh1 = At(1) - first0, fresh2 = At(2) - second0;
  Print("fresh token", fresh1, fresh2);
  EXPECT_EQ(fresh1.All(), 1u);
  EXPECT_EQ(fresh1.getInfo, 1u);
  EXPECT_EQ(fresh2.getInfo, 1u);
  EXPECT_EQ(fresh2.pages, 128u);
  EXPECT_EQ(fresh2.getTime, 1u);
  EXPECT_EQ(fresh2.setTime, 0u);

  const Counts first1 = At(1), second1 = At(2);
  ASSERT_EQ(OpenInChild(200002), 0);
  const Counts loaded1 = At(1) - first1, loaded2 = At(2) - second1;
  Print("loaded token, second process", loaded1, loaded2);
  EXPECT_EQ(loaded1.All(), 1u);
  EXPECT_EQ(loaded2.getInfo, 1u);
  EXPECT_EQ(loaded2.getTime, 1u);
  EXPECT_EQ(loaded2.All(), 2u);
  CloseConnection(connection);
}

// The host's own pcsc-lite handles, registered: the connection runs on them
// and leaves them open, so the host's card still answers afterwards.
TEST_F(E2eConnection, AHostRegisteredHandleIsUsedAndLeftOpen) {
  uint32_t context = 0, card = 0, protocol = 0;
  ASSERT_EQ(Pcsc().establishContext(kPcscScopeUser, &context), kPcscSuccess);
  char names[2048];
  uint32_t length = sizeof names;
  ASSERT_EQ(Pcsc().listReaders(context, kPcscAllReaders, names, &length), kPcscSuccess);
  const char* reader = names;
  while (*reader != '\0' && std::strncmp(reader, "ZVT V.Tok Nerit-1C 2", 20) != 0)
    reader += std::strlen(reader) + 1;
  ASSERT_NE(*reader, '\0');
  ASSERT_EQ(Pcsc().connect(context, reader, kPcscShareShared, kPcscProtocolT1, &card, &protocol),
            kPcscSuccess);
  uint8_t pair[8];
  StoreLe32(pair, context);
  StoreLe32(pair + 4, card);
  uint32_t number = 0;
  ASSERT_EQ(RegisterHandle(pair, &number), kStatusSuccess);

  const uint32_t getInfo = harness_->CountAtToken(2, wire::kGetInfo);
  const uint32_t firstGetInfo = harness_->CountAtToken(1, wire::kGetInfo);
  TokenConnection* connection = OpenConnection(number);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->serial, 200002u);
  EXPECT_EQ(connection->card, card);
  EXPECT_EQ(connection->borrowed, 1u);
  EXPECT_EQ(harness_->CountAtToken(2, wire::kGetInfo), getInfo + 1);
  EXPECT_EQ(harness_->CountAtToken(1, wire::kGetInfo), firstGetInfo) << "no search";
  CloseConnection(connection);

  uint32_t attributeLength = 64;
  uint8_t attribute[64];
  EXPECT_EQ(Pcsc().getAttrib(card, kPcscAttrDeviceSystemName, attribute, &attributeLength),
            kPcscSuccess)
      << "the host's card handle is still connected";
  TokenConnection* again = OpenConnection(number);
  EXPECT_NE(again, nullptr);
  CloseConnection(again);
  EXPECT_EQ(UnregisterHandle(number), kStatusSuccess);
  EXPECT_EQ(Pcsc().disconnect(card, kPcscLeaveCard), kPcscSuccess);
  EXPECT_EQ(Pcsc().releaseContext(context), kPcscSuccess);
}

// Last of the suite: the card is put back, but pcscd may take a while to
// power it again.
TEST_F(E2eConnection, ARemovedTokenIsNotFound) {
  ASSERT_TRUE(harness_->Run("remove", "2"));
  TokenConnection* connection = nullptr;
  // pcscd notices a pulled card at its next poll.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < end;) {
    connection = OpenConnection(200002);
    if (connection == nullptr) break;
    CloseConnection(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(connection, nullptr);
  ASSERT_TRUE(harness_->Run("insert", "2"));
}

}  // namespace
