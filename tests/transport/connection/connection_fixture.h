// The fixture of the connection tests: shared objects of the test's own,
// emulated tokens in readers of the in-process PC/SC service, a frozen host
// clock, and checks of the records that set-up frees.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/test_object_names.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/connection/host_clock.h"
#include "transport/link/busy_pause.h"
#include "transport/link/connection_memory.h"
#include "transport/link/token_connection.h"
#include "transport/shared/shared_blocks.h"

namespace connection_test {

inline constexpr uint8_t kGetTime = 0x02;
inline constexpr uint8_t kSetTime = 0x03;
inline constexpr uint8_t kReadPage = 0x0B;
inline constexpr uint8_t kGetInfo = 0x0D;

// The host clock of every test unless it sets another.
inline constexpr uint32_t kHostTime = 1700000000;

// An emulated token and its card, for a reader of the fake service.
struct Token {
  explicit Token(const token_emulator::TokenConfig& config) : token(config), card(token) {}
  token_emulator::EmulatedToken token;
  fake_pcsc::EmulatedCard card;
  size_t Count(uint8_t command) const { return token.CountCommand(command); }
};

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suffix_ = UseTestObjectNames('n', VX_CONNECTION_TEST_BUILD);
    SetNamedMutexWaitForTesting(2000);
    SetBusyPauseForTesting([](uint32_t) {});
    SetHostClockForTesting(HostClock);
    hostTime_ = kHostTime;
    SetConnectionFreeHookForTesting(RecordFreed);
    freed_ = 0;
    freedDirty_ = 0;
  }

  void TearDown() override {
    SetConnectionFreeHookForTesting(nullptr);
    SetHostClockForTesting(nullptr);
    pcsc_.reset();
    tokens_.clear();
    ReleaseTransportObjects();
    SetBusyPauseForTesting(nullptr);
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    SetSharedObjectNameSuffixForTesting("");
  }

  // A token reader's name of this test's own (its reader mutex too).
  std::string ReaderName(const std::string& tag) const {
    return "ZVT V.Tok Nerit-1C " + tag + suffix_;
  }

  fake_pcsc::FakePcsc& Pcsc() {
    if (!pcsc_) pcsc_ = std::make_unique<fake_pcsc::FakePcsc>();
    return *pcsc_;
  }

  // A token in a reader of that name, added after the readers so far.
  Token& AddToken(const std::string& reader, const token_emulator::TokenConfig& config) {
    tokens_.push_back(std::make_unique<Token>(config));
    Pcsc().AddReader(reader, &tokens_.back()->card);
    return *tokens_.back();
  }

  static token_emulator::TokenConfig Config(uint32_t serial, uint8_t version = 13) {
    token_emulator::TokenConfig config;
    config.serial = serial;
    config.version = version;
    config.suite = version >= 14 ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
    config.clock = kHostTime;
    return config;
  }

  // The openConnections count of the token's session slot (0 without one).
  static uint32_t OpenCount(uint32_t serial) { return SessionSlotOpenCount(serial); }

  static uint32_t HostClock() { return hostTime_; }
  static void RecordFreed(const TokenConnection* connection) {
    ++freed_;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(connection);
    for (size_t i = 0; i < sizeof(TokenConnection); ++i) freedDirty_ += bytes[i] != 0;
  }

  std::string suffix_;
  std::vector<std::unique_ptr<Token>> tokens_;
  std::unique_ptr<fake_pcsc::FakePcsc> pcsc_;
  static inline uint32_t hostTime_ = kHostTime;
  static inline int freed_ = 0;
  static inline size_t freedDirty_ = 0;
};

}  // namespace connection_test
