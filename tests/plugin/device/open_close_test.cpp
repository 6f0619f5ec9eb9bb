// Open, Close and ChangePassword of the device and carrier objects over
// emulated tokens behind the in-process PC/SC service. Where the two objects
// behave alike, each test runs for both; where the carrier differs (no
// readiness query, no recovery), the test says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/vtoknerit1c.h"
#include "plugin/device/key_media_object.h"
#include "tests/common/token_wire_codes.h"
#include "tests/plugin/plugin_test_support.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/connection/open_connection.h"
#include "transport/link/registered_handles.h"
#include "transport/link/token_reader.h"
#include "transport/session/user_session.h"
#include "transport/shared/shared_blocks.h"

namespace {

using fake_pcsc::EmulatedCard;
using fake_pcsc::FakePcsc;
using token_emulator::EmulatedToken;
using token_emulator::Fault;
using token_emulator::FaultKind;
using token_emulator::Suite;
using token_emulator::TokenConfig;

constexpr char kPassword[] = "12345678";

struct Released {
  void operator()(IVXVTNerit1C* object) const { object->Release(); }
};
using Object = std::unique_ptr<IVXVTNerit1C, Released>;

// The parameter: the carrier (true) or the device object (false). Token 1234
// (GOST, version 13) and token 1234567 (DSTU, version 14), both with the
// password 12345678, behind two token readers.
class OpenClose : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ClearStubSettings();
    UseStub();
    char name[VX_TYPE_NAME_BUFFER_SIZE];
    ASSERT_EQ(VXEnumDeviceTypes(carrier() ? 1 : 0, name), 0);
    typeName_ = name;
    gost_ = std::make_unique<EmulatedToken>(Config(1234, Suite::kGost, 13));
    dstu_ = std::make_unique<EmulatedToken>(Config(1234567, Suite::kDstu, 14));
    gostCard_ = std::make_unique<EmulatedCard>(*gost_);
    dstuCard_ = std::make_unique<EmulatedCard>(*dstu_);
    // The test cases run as processes side by side: each has shared blocks,
    // a global mutex and reader mutexes of its own.
    const std::string tag = "." + std::to_string(getpid());
    SetSharedObjectNameSuffixForTesting(tag.c_str());
    pcsc_.AddReader("ZVT V.Tok Nerit-1C 0" + tag, gostCard_.get());
    pcsc_.AddReader("ZVT V.Tok Nerit-1C 1" + tag, dstuCard_.get());
  }
  void TearDown() override {
    VXFinalize();
    SetSharedObjectNameSuffixForTesting("");
    // Every connection that was opened has been closed.
    EXPECT_EQ(pcsc_.OpenCards(), 0u);
  }

  static TokenConfig Config(uint32_t serial, Suite suite, uint8_t version) {
    TokenConfig config;
    config.serial = serial;
    config.suite = suite;
    config.version = version;
    config.password = kPassword;
    return config;
  }

  bool carrier() const { return GetParam(); }
  Object NewObject() {
    IVXVTNerit1C* object = VXGetInterface(typeName_.c_str());
    EXPECT_NE(object, nullptr);
    return Object(object);
  }
  static KeyMediaObject* Inside(const Object& object) {
    return static_cast<KeyMediaObject*>(object.get());
  }
  size_t Logins() const { return gost_->CountCommand(wire::kLogin); }

  std::string typeName_;
  FakePcsc pcsc_;
  std::unique_ptr<EmulatedToken> gost_;
  std::unique_ptr<EmulatedToken> dstu_;
  std::unique_ptr<EmulatedCard> gostCard_;
  std::unique_ptr<EmulatedCard> dstuCard_;
};

INSTANTIATE_TEST_SUITE_P(BothObjects, OpenClose, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Carrier" : "Device");
                         });

TEST_P(OpenClose, OpensBothSuitesAndClosesThem) {
  const std::pair<const char*, EmulatedToken*> tokens[] = {{"001234", gost_.get()},
                                                           {"1234567", dstu_.get()}};
  for (const auto& [name, token] : tokens) {
    SCOPED_TRACE(name);
    Object object = NewObject();
    ASSERT_EQ(object->Open(name, kPassword, 0), 0);
    EXPECT_TRUE(Inside(object)->opened());
    EXPECT_STREQ(Inside(object)->StoredPassword(), kPassword);
    EXPECT_TRUE(token->SessionOpen());
    EXPECT_EQ(object->Close(nullptr, 0), 0);
    EXPECT_FALSE(Inside(object)->opened());
    EXPECT_STREQ(Inside(object)->StoredPassword(), "");
    EXPECT_EQ(Inside(object)->connection(), nullptr);
    // The last user logged the token out.
    EXPECT_FALSE(token->SessionOpen());
    EXPECT_EQ(token->CountCommand(wire::kLogout), 1u);
  }
}

// Refused before any token is asked: nothing is sent, no connection is left.
TEST_P(OpenClose, RefusesArgumentsBeforeAnyExchange) {
  const std::string longPassword(65, 'p');
  const struct {
    const char* name;
    const char* password;
  } cases[] = {
      {nullptr, kPassword},
      {"001234", nullptr},
      {"000000001234", kPassword},  // 12 characters: more than the host's buffer holds
      {"001234", longPassword.c_str()},
  };
  Object object = NewObject();
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name ? item.name : "(none)");
    EXPECT_EQ(object->Open(item.name, item.password, 0), 5);
    EXPECT_EQ(object->Open(item.name, item.password, VX_OPEN_FORMAT), 5);
  }
  EXPECT_TRUE(gost_->Log().empty());
  EXPECT_EQ(pcsc_.CallCount(fake_pcsc::Call::kConnect), 0u);
  // The longest name the buffer holds is read as the token's number.
  EXPECT_EQ(object->Open("00000001234", kPassword, 0), 0);
  EXPECT_EQ(object->Close("00000001234", 0), 0);
  // A token that is not there.
  EXPECT_EQ(object->Open("999999", kPassword, 0), 5);
}

TEST_P(OpenClose, OpenOnAnOpenedObjectChangesNothing) {
  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  TokenConnection* connection = Inside(object)->connection();
  const size_t exchanges = gost_->Log().size();
  EXPECT_EQ(object->Open("1234567", kPassword, 0), 0xFFFF);
  EXPECT_EQ(object->Open("001234", "other", VX_OPEN_FORMAT), 0xFFFF);
  EXPECT_EQ(gost_->Log().size(), exchanges);
  EXPECT_TRUE(dstu_->Log().empty());
  EXPECT_EQ(Inside(object)->connection(), connection);
  EXPECT_STREQ(Inside(object)->StoredPassword(), kPassword);
  EXPECT_EQ(object->Close("001234", 0), 0);
}

TEST_P(OpenClose, CloseByNameAndWithoutOne) {
  Object object = NewObject();
  EXPECT_EQ(object->Close(nullptr, 0), 0xFFFF);
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  // Another name, also another form of the same number.
  for (const char* other : {"1234", "1234567", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(object->Close(other, 0), 7);
    EXPECT_EQ(object->ChangePassword(other, "new", 0), 7);
    EXPECT_TRUE(Inside(object)->opened());
  }
  EXPECT_TRUE(gost_->SessionOpen());
  EXPECT_EQ(object->Close("001234", 0), 0);
  EXPECT_EQ(object->Close("001234", 0), 0xFFFF);
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

TEST_P(OpenClose, CloseWhoseLogoutFailsStillClosesAndWipes) {
  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  gost_->InjectFault(Fault{FaultKind::kForceStatus, wire::kLogout, 0, 1, 40});
  EXPECT_EQ(object->Close(nullptr, 0), 5);
  EXPECT_FALSE(Inside(object)->opened());
  EXPECT_EQ(Inside(object)->connection(), nullptr);
  EXPECT_STREQ(Inside(object)->StoredPassword(), "");
  EXPECT_EQ(object->Close(nullptr, 0), 0xFFFF);
  // The object opens again.
  EXPECT_EQ(object->Open("001234", kPassword, 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

TEST_P(OpenClose, ReleaseOfAnOpenedObjectEndsItsSession) {
  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  ASSERT_TRUE(gost_->SessionOpen());
  object.reset();
  EXPECT_FALSE(gost_->SessionOpen());
  EXPECT_EQ(gost_->CountCommand(wire::kLogout), 1u);
  // A new object logs in afresh: no count was left behind.
  Object again = NewObject();
  ASSERT_EQ(again->Open("001234", kPassword, 0), 0);
  EXPECT_EQ(Logins(), 2u);
}

// The rejected-password cache, one Open after another on one object. The
// token's count of failed tries grows only when the token is asked.
TEST_P(OpenClose, RejectedPasswordsAreRefusedWithoutTheToken) {
  const struct {
    const char* step;
    const char* name;
    const char* password;
    uint32_t flags;
    int answer;
    size_t logins;  // login exchanges of this Open
  } steps[] = {
      {"wrong", "001234", "wrong-1", 0, 6, 1},
      {"same again", "001234", "wrong-1", 0, 6, 0},
      {"another form of the number", "1234", "wrong-1", 0, 6, 1},
      {"a different one", "001234", "wrong-2", 0, 6, 1},
      {"the first one, no longer cached", "001234", "wrong-1", 0, 6, 1},
      {"cached again", "001234", "wrong-1", 0, 6, 0},
      {"the right one", "001234", kPassword, 0, 0, 1},
      {"wrong after a success", "001234", "wrong-2", 0, 6, 1},
      {"cached", "001234", "wrong-2", 0, 6, 0},
      {"formatting", "001234", "wrong-2", VX_OPEN_FORMAT, 0, 1},
      {"now the token's password", "001234", "wrong-2", 0, 0, 1},
      {"the old one, wrong now", "001234", kPassword, 0, 6, 1},
  };
  Object object = NewObject();
  unsigned tries = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    const size_t logins = Logins();
    const size_t formats = gost_->CountCommand(wire::kFormat);
    EXPECT_EQ(object->Open(step.name, step.password, step.flags), step.answer);
    EXPECT_EQ(Logins() - logins, step.logins);
    EXPECT_EQ(gost_->CountCommand(wire::kFormat) - formats, step.flags != 0 ? 1u : 0u);
    if (step.answer == 6 && step.logins == 1) ++tries;
    if (step.answer == 0) tries = 0;
    EXPECT_EQ(gost_->FailedTries(), tries);
    if (step.answer == 0) {
      EXPECT_EQ(object->Close(nullptr, 0), 0);
    } else {
      EXPECT_EQ(Inside(object)->connection(), nullptr);
    }
  }
}

// The cache speaks for what the token said then: a password rejected under a
// name stays refused under it even after the token took it as its password.
TEST_P(OpenClose, RejectedPasswordStaysRefusedAfterItBecameRight) {
  Object object = NewObject();
  EXPECT_EQ(object->Open("001234", "next", 0), 6);
  Object other = NewObject();
  ASSERT_EQ(other->Open("1234", kPassword, 0), 0);
  ASSERT_EQ(other->ChangePassword(nullptr, "next", 0), 0);
  ASSERT_EQ(other->Close(nullptr, 0), 0);
  const size_t logins = Logins();
  EXPECT_EQ(object->Open("001234", "next", 0), 6);
  EXPECT_EQ(Logins(), logins);
  // Under the other form of the name it opens.
  EXPECT_EQ(object->Open("1234", "next", 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

// A formatting Open whose login answers 23 answers 6 but leaves nothing in
// the cache: the format has just made that password the token's, and the
// next Open with it asks the token and opens.
TEST_P(OpenClose, FormattingOpenRefusedAtTheLoginIsNotRemembered) {
  Object object = NewObject();
  gost_->InjectFault(Fault{FaultKind::kForceStatus, wire::kLogin, 0, 1, 23});
  EXPECT_EQ(object->Open("001234", "fresh", VX_OPEN_FORMAT), 6);
  EXPECT_EQ(gost_->CountCommand(wire::kFormat), 1u);
  EXPECT_EQ(Inside(object)->connection(), nullptr);
  const size_t logins = Logins();
  EXPECT_EQ(object->Open("001234", "fresh", 0), 0);
  EXPECT_EQ(Logins() - logins, 1u);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

// Without a cache (after VXFinalize) nothing is refused or remembered.
TEST_P(OpenClose, WithoutACacheEveryPasswordReachesTheToken) {
  Object object = NewObject();
  VXFinalize();
  EXPECT_EQ(object->Open("001234", "wrong", 0), 6);
  EXPECT_EQ(object->Open("001234", "wrong", 0), 6);
  EXPECT_EQ(Logins(), 2u);
  EXPECT_EQ(object->Open("001234", kPassword, 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

// A formatting Open while another process of the user holds the token's
// session (here a connection of the transport, as that process holds it):
// the session is created afresh under the new password, the other's share
// is kept, and the old password no longer joins.
TEST_P(OpenClose, FormattingOpenBesideAnotherSession) {
  TokenConnection* peer = nullptr;
  ASSERT_EQ(OpenConnectionById(1234, &peer), kStatusSuccess);
  ASSERT_EQ(OpenUserSession(peer, kPassword), kStatusSuccess);

  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", "fresh", VX_OPEN_FORMAT), 0);
  EXPECT_EQ(Logins(), 2u);
  Object joining = NewObject();
  EXPECT_EQ(joining->Open("001234", kPassword, 0), 6);
  EXPECT_EQ(joining->Open("1234", "fresh", 0), 0);
  // Joined the new session: no login, and no logout on the way.
  EXPECT_EQ(Logins(), 2u);
  EXPECT_EQ(gost_->CountCommand(wire::kLogout), 0u);
  EXPECT_EQ(joining->Close(nullptr, 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
  // The other process's share keeps the token logged in until it leaves.
  EXPECT_TRUE(gost_->SessionOpen());
  EXPECT_EQ(CloseUserSession(peer), kStatusSuccess);
  CloseConnection(peer);
  EXPECT_FALSE(gost_->SessionOpen());
}

// The device asks the token for its state before the login; the carrier
// does not and goes on to the login.
TEST_P(OpenClose, TokenThatIsNotReady) {
  gost_->InjectFault(Fault{FaultKind::kForceStatus, wire::kGetState, 0, 1, 24});
  Object object = NewObject();
  EXPECT_EQ(object->Open("001234", kPassword, 0), carrier() ? 0 : 5);
  EXPECT_EQ(gost_->CountCommand(wire::kGetState), carrier() ? 0u : 1u);
  EXPECT_EQ(Logins(), carrier() ? 1u : 0u);
  if (carrier()) {
    EXPECT_EQ(object->Close(nullptr, 0), 0);
  }
  EXPECT_EQ(Inside(object)->connection(), nullptr);
}

TEST_P(OpenClose, ChangePassword) {
  Object object = NewObject();
  EXPECT_EQ(object->ChangePassword(nullptr, "new", 0), 0xFFFF);
  ASSERT_EQ(object->Open("1234567", kPassword, 0), 0);
  const std::string longPassword(65, 'p');
  EXPECT_EQ(object->ChangePassword(nullptr, nullptr, 0), 5);
  EXPECT_EQ(object->ChangePassword(nullptr, longPassword.c_str(), 0), 5);
  EXPECT_EQ(dstu_->CountCommand(wire::kChangePasswordDstu), 0u);
  EXPECT_EQ(object->ChangePassword("1234567", "renewed", 0), 0);
  EXPECT_STREQ(Inside(object)->StoredPassword(), "renewed");
  EXPECT_EQ(object->Close(nullptr, 0), 0);
  EXPECT_EQ(object->Open("1234567", kPassword, 0), 6);
  EXPECT_EQ(object->Open("1234567", "renewed", 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

// The change's reply is lost (the token took the new password): the device
// reconnects and repeats the change; the carrier answers 5 at once.
TEST_P(OpenClose, ChangePasswordAfterALostExchange) {
  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  gost_->InjectFault(Fault{FaultKind::kDropReply, wire::kChangePassword, 0, 1, 0});
  const size_t connects = pcsc_.CallCount(fake_pcsc::Call::kConnect);
  EXPECT_EQ(object->ChangePassword(nullptr, "renewed", 0), carrier() ? 5 : 0);
  EXPECT_EQ(gost_->CountCommand(wire::kChangePassword), carrier() ? 1u : 2u);
  EXPECT_EQ(pcsc_.CallCount(fake_pcsc::Call::kConnect) - connects, carrier() ? 0u : 1u);
  EXPECT_STREQ(Inside(object)->StoredPassword(), carrier() ? kPassword : "renewed");
  EXPECT_EQ(object->Close(nullptr, 0), 0);
  // Either way the token took the new password.
  EXPECT_EQ(object->Open("001234", "renewed", 0), 0);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
}

// The random-number object made over an opened connection works while it
// is open and answers its failure once Close, a new Open or Release let the
// connection go; it never reaches the closed one.
TEST_P(OpenClose, ObjectsMadeOverTheConnectionNoticeItsEnd) {
  if (carrier()) GTEST_SKIP() << "the carrier makes no such objects";
  Object object = NewObject();
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  uint32_t capabilities = 0;
  void* references[2] = {};
  ASSERT_EQ(object->GetApplication(nullptr, &capabilities, references), 0);
  auto* random = static_cast<ICSPHardwareRNG*>(references[1]);
  uint8_t bytes[16];
  EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 1);
  EXPECT_EQ(object->Close(nullptr, 0), 0);
  size_t exchanges = gost_->Log().size();
  EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 0);
  ASSERT_EQ(object->Open("001234", kPassword, 0), 0);
  EXPECT_GT(gost_->Log().size(), exchanges);
  exchanges = gost_->Log().size();
  EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 0);
  object.reset();
  EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 0);
  // Only Release's logout reached the token.
  EXPECT_EQ(gost_->Log().size(), exchanges + 1);
}

// Opens under one name with different passwords from many threads at once:
// each answer is the one its password earns, and the cache's copies are
// never read after another Open freed them (the sanitizers' run).
TEST_P(OpenClose, ConcurrentOpensUnderOneName) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 8;
  std::vector<int> wrongAnswers(kThreads, 0);
  std::vector<int> rightAnswers(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Object object = NewObject();
      for (int round = 0; round < kRounds; ++round) {
        const bool right = (t + round) % 3 == 0;
        const std::string password = right ? kPassword : "wrong-" + std::to_string(t % 2);
        const int answer = object->Open("001234", password.c_str(), 0);
        if (right && answer == 0) ++rightAnswers[t];
        if (!right && answer == 6) ++wrongAnswers[t];
        if (answer == 0) object->Close(nullptr, 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    int right = 0;
    for (int round = 0; round < kRounds; ++round) right += (t + round) % 3 == 0 ? 1 : 0;
    EXPECT_EQ(rightAnswers[t], right) << "thread " << t;
    EXPECT_EQ(wrongAnswers[t], kRounds - right) << "thread " << t;
  }
  EXPECT_FALSE(gost_->SessionOpen());
}

}  // namespace
