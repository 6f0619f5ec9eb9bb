// Recovery of the hardware-crypto and random-number objects as the library
// installs it at first use: a step that fails because the token lost its
// login session logs in again from the stored password and is made once
// more; a step whose card was pulled and put back reconnects, logs in again
// and is made once more. Connections are in a real user session
// (OpenUserSession), so the stored password and the published key are the
// ones Open leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "include/vtoknerit1c.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/hardware/step_recovery.h"
#include "tests/common/token_wire_codes.h"
#include "tests/plugin/hardware/hardware_fixture.h"
#include "tools/token-emulator/token_crypto.h"
#include "transport/session/user_session.h"

namespace {

using hardware_test::Generation;
using hardware_test::HardwareTest;
using Object = CSPHardwareImplementationVTokNerit1C;
using Random = HRNGImplementationVTokNerit1C;
namespace emu = token_emulator;

constexpr char kPassword[] = "12345678";

// A card pulled out and put straight back: the reader finds it again (and
// powers it) at the next connect, while the handle it had stays dead.
class ReturningCard : public fake_pcsc::FakeCard {
 public:
  explicit ReturningCard(emu::EmulatedToken& token) : token_(token) {}
  bool Present() const override {
    if (!token_.Present()) token_.Insert();
    return true;
  }
  void PowerUp() override {
    if (!token_.Powered()) token_.PowerOn();
  }
  std::vector<uint8_t> Transmit(const uint8_t* apdu, size_t length) override {
    return token_.Transmit(apdu, length);
  }

 private:
  emu::EmulatedToken& token_;
};

class HardwareRecovery : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    // The library's first use installs the recovery.
    char name[VX_TYPE_NAME_BUFFER_SIZE];
    VXEnumDeviceTypes(0, name);
    AddToken();
    token(0).LoseSession();
    connection_ = Connect(0);
    ASSERT_NE(connection_, nullptr);
    connection_->sessionOpen = 0;
    ASSERT_EQ(OpenUserSession(connection_, kPassword), kStatusSuccess);
    cell_ = ConnectionCell::Make(connection_);
    hardware_ = new Object(cell_);
    random_ = new Random(cell_);
    curve_ = {};
    point_ = {};
    uint32_t index = 0;
    ASSERT_TRUE(hardware_test::StandardCurveOfDegree(257, &index, &curve_, &point_));
    uint8_t key[76];
    ASSERT_EQ(hardware_->CreateSigningKeyPair(&curve_, &point_, key), 1);
    ASSERT_EQ(hardware_->CreateAgreementKeyPair(&curve_, &point_, agreementKey_), 1);
  }
  void TearDown() override {
    if (connection_ != nullptr) CloseUserSession(connection_);
    cell_.reset();
    HardwareTest::TearDown();
    VXFinalize();
    SetStepRecovery(nullptr);
  }

  // An operation answering 1 on success, with the command of its first
  // token step.
  struct Operation {
    const char* name;
    uint8_t firstCommand;
    std::function<int()> run;
  };
  // Exchanges of that command that reached the token (also those that found
  // no card).
  size_t Sent(uint8_t command) {
    size_t sent = 0;
    for (const emu::ExchangeRecord& record : token(0).Log()) {
      if (record.command == command) ++sent;
    }
    return sent;
  }
  // The exchanges of its first command that the operation makes when
  // nothing fails (after a first run that leaves the stored value made).
  size_t UsualExchanges(const Operation& operation) {
    EXPECT_EQ(operation.run(), 1);
    token(0).ClearLog();
    EXPECT_EQ(operation.run(), 1);
    return Sent(operation.firstCommand);
  }

  size_t Logins() {
    return token(0).CountCommand(wire::kLogin) + token(0).CountCommand(wire::kLoginDstu);
  }

  // The operations under test.
  std::vector<Operation> Operations() {
    return {
        {"SignHash", emu::kCmdSign,
         [this] { return hardware_->SignHash(nullptr, 0, hash_, signature_); }},
        {"GenerateRandom", emu::kCmdGetRandom,
         [this] { return random_->GenerateRandom(bytes_, sizeof bytes_); }},
        {"GetOrCreateStoredKey", emu::kCmdReadStoredValue,
         [this] { return hardware_->GetOrCreateStoredKey(value_); }},
        {"ExportWrappedKey", emu::kCmdSetKeyBlock,
         [this] {
           return hardware_->ExportWrappedKey(0, 0, agreementKey_, 0, keyingData_, 8, 0, 0, key_,
                                              wrap44_);
         }},
        {"ExportWrappedKeyWide", emu::kCmdKeyAgreement,
         [this] {
           return hardware_->ExportWrappedKeyWide(0, 0, agreementKey_, 0, keyingData_, 8, 0, key_,
                                                  0, wrap96_, 0);
         }},
    };
  }

  // In the reader in place of the fixture's card; outlives the teardown.
  std::unique_ptr<ReturningCard> returningCard_;
  TokenConnection* connection_ = nullptr;
  std::shared_ptr<ConnectionCell> cell_;
  Object* hardware_ = nullptr;  // retained: freed by the fixture
  Random* random_ = nullptr;
  CurveParameters curve_;
  CurveBasePoint point_;
  uint8_t agreementKey_[76] = {};
  uint8_t hash_[32] = {1, 2, 3};
  uint8_t signature_[144] = {};
  uint8_t bytes_[32] = {};
  uint8_t value_[32] = {};
  uint8_t key_[32] = {7};
  uint8_t wrap44_[44] = {};
  uint8_t wrap96_[96] = {};
  const uint8_t keyingData_[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_P(HardwareRecovery, ALostSessionIsLoggedInAgainAndTheStepMadeOnceMore) {
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    const size_t usual = UsualExchanges(operation);
    token(0).LoseSession();
    token(0).ClearLog();
    uint8_t keyBefore[kSessionKeySize];
    std::memcpy(keyBefore, connection_->sessionKey, sizeof keyBefore);
    ASSERT_EQ(operation.run(), 1);
    EXPECT_EQ(Logins(), 1u) << "one login from the stored password";
    EXPECT_EQ(Sent(operation.firstCommand), usual + 1)
        << "the failed exchange, then the step made once more";
    EXPECT_TRUE(token(0).SessionOpen());
    EXPECT_EQ(connection_->sessionOpen, 1u);
    EXPECT_NE(std::memcmp(connection_->sessionKey, keyBefore, sizeof keyBefore), 0)
        << "the connection holds the new key";
    // The new session serves the next operation without recovery.
    token(0).ClearLog();
    ASSERT_EQ(operation.run(), 1);
    EXPECT_EQ(Logins(), 0u);
  }
}

TEST_P(HardwareRecovery, APulledCardIsReconnectedLoggedInAgainAndTheStepMadeOnceMore) {
  returningCard_ = std::make_unique<ReturningCard>(token(0));
  pcsc_.SetCard("ZVT V.Tok Nerit-1C hardware" + suffix_ + " 0", returningCard_.get());
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    const size_t usual = UsualExchanges(operation);
    const uint32_t handle = connection_->card;
    token(0).ClearLog();
    token(0).InjectFault({emu::FaultKind::kRemoveCard, operation.firstCommand, 0, 1, 0});
    ASSERT_EQ(operation.run(), 1);
    EXPECT_NE(connection_->card, handle) << "a fresh card handle";
    EXPECT_FALSE(pcsc_.IsCardOpen(handle)) << "the dead handle is let go";
    EXPECT_EQ(Logins(), 1u) << "the pulled token lost its session";
    EXPECT_EQ(Sent(operation.firstCommand), usual + 1);
    token(0).ClearLog();
    ASSERT_EQ(operation.run(), 1);
    EXPECT_EQ(Logins(), 0u);
  }
}

TEST_P(HardwareRecovery, WithoutTheInstalledRecoveryTheFailureIsAnswered) {
  SetStepRecovery(nullptr);
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    token(0).LoseSession();
    token(0).ClearLog();
    EXPECT_EQ(operation.run(), 0);
    EXPECT_EQ(Logins(), 0u);
    EXPECT_EQ(Sent(operation.firstCommand), 1u) << "the failed exchange only";
  }
}

// A password changed elsewhere: the re-login is refused once, the stored
// password is dropped, and later failures spend no more of the token's tries.
TEST_P(HardwareRecovery, ARefusedReloginIsNotTriedAgain) {
  token(0).LoseSession();
  token(0).InjectFault({emu::FaultKind::kForceStatus, wire::kLogin, 0, 1, kStatusWrongPassword});
  token(0).InjectFault(
      {emu::FaultKind::kForceStatus, wire::kLoginDstu, 0, 1, kStatusWrongPassword});
  token(0).ClearLog();
  EXPECT_EQ(random_->GenerateRandom(bytes_, sizeof bytes_), 0);
  EXPECT_EQ(Logins(), 1u);
  EXPECT_EQ(connection_->sessionOpen, 0u);
  token(0).ClearLog();
  EXPECT_EQ(hardware_->SignHash(nullptr, 0, hash_, signature_), 0);
  EXPECT_EQ(Logins(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Suites, HardwareRecovery,
                         ::testing::Values(Generation{emu::Suite::kGost, 13},
                                           Generation{emu::Suite::kDstu, 14}),
                         hardware_test::GenerationName);

}  // namespace
