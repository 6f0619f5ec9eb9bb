// The device object's information operations (the journal, the device
// information and its byte, the password view) on tokens that the object has
// not opened, each read over a temporary connection; and the carrier's
// answers to every operation beside the device's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/vtoknerit1c.h"
#include "tests/common/allocation_hook.h"
#include "tests/common/test_object_names.h"
#include "tests/common/token_wire_codes.h"
#include "tests/plugin/plugin_test_support.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/connection/open_connection.h"
#include "transport/link/busy_pause.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_limits.h"
#include "transport/shared/shared_blocks.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::EmulatedCard;
using fake_pcsc::FakePcsc;
using token_emulator::EmulatedToken;
using token_emulator::Fault;
using token_emulator::FaultKind;
using token_emulator::JournalEntry;
using token_emulator::Suite;
using token_emulator::TokenConfig;

// The journal of the main token, and the texts each record reads as.
const JournalEntry kJournal[] = {
    {0xDEADBEEF, 3, 0, 2},
    {7, 5, 23, 2},
    {0, 6, 200, 1},
};

struct RecordTexts {
  uint32_t value;
  const char* operation;
  const char* detail;
  const char* result;
};

const RecordTexts kJournalTexts[] = {
    {0xDEADBEEF,
     "\xC3\xE5\xED\xE5\xF0\xE0\xF6\xB3\xFF \xEA\xEB\xFE\xF7\xB3\xE2",  // Генерація ключів
     // Ключ ПРК (протоколу розподілу)
     "\xCA\xEB\xFE\xF7 \xCF\xD0\xCA (\xEF\xF0\xEE\xF2\xEE\xEA\xEE\xEB\xF3 \xF0\xEE\xE7\xEF\xEE\xE4\xB3\xEB\xF3)",
     ""},
    {7,
     "\xD4\xEE\xF0\xEC\xE0\xF2\xF3\xE2\xE0\xED\xED\xFF",  // Форматування
     // Ініційовано пристроєм
     "\xB2\xED\xB3\xF6\xB3\xE9\xEE\xE2\xE0\xED\xEE \xEF\xF0\xE8\xF1\xF2\xF0\xEE\xBA\xEC",
     // Невірний пароль доступу
     "\xCD\xE5\xE2\xB3\xF0\xED\xE8\xE9 \xEF\xE0\xF0\xEE\xEB\xFC \xE4\xEE\xF1\xF2\xF3\xEF\xF3"},
    {0,
     "\xCD\xE5\xE2\xB3\xE4\xEE\xEC\xE0 \xEE\xEF\xE5\xF0\xE0\xF6\xB3\xFF",  // Невідома операція
     "",
     "\xCD\xE5\xE2\xB3\xE4\xEE\xEC\xE0 \xEF\xEE\xEC\xE8\xEB\xEA\xE0"},  // Невідома помилка
};

// A text buffer as the host passes it (no length), with room to spare: a
// text must be copied with its terminating zero and nothing past it.
struct TextBuffer {
  char bytes[96];
  TextBuffer() { std::memset(bytes, 0x5A, sizeof(bytes)); }
  bool Holds(const char* text) const {
    const size_t length = std::strlen(text);
    return std::memcmp(bytes, text, length + 1) == 0 &&
           static_cast<uint8_t>(bytes[length + 1]) == 0x5A;
  }
  bool Untouched() const {
    return static_cast<uint8_t>(bytes[0]) == 0x5A && static_cast<uint8_t>(bytes[1]) == 0x5A;
  }
};

// Tokens behind the in-process PC/SC service, with shared objects and reader
// mutexes of the test's own: GOST tokens of versions 13 (serial 1234, with
// the journal above), 8, 9 and 10, and a DSTU token of version 14.
class InformationTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kMain = 1234;
  static constexpr uint32_t kDstu = 1234567;
  static constexpr uint32_t kVersion8 = 8008;
  static constexpr uint32_t kVersion9 = 9009;
  static constexpr uint32_t kVersion10 = 10010;

  void SetUp() override {
    suffix_ = UseTestObjectNames('i', VX_PLUGIN_DEVICE_TEST_BUILD);
    SetNamedMutexWaitForTesting(2000);
    SetBusyPauseForTesting([](uint32_t) {});
    ClearStubSettings();
    UseStub();
    char name[VX_TYPE_NAME_BUFFER_SIZE];
    ASSERT_EQ(VXEnumDeviceTypes(0, name), 0);
    deviceType_ = name;
    ASSERT_EQ(VXEnumDeviceTypes(1, name), 0);
    carrierType_ = name;

    TokenConfig main = Config(kMain, 13);
    main.infoByte = 0x12;
    main.stateByte = 0x41;
    main.infoWord = 0xA1B2C3D4;
    main.journal.assign(std::begin(kJournal), std::end(kJournal));
    AddToken(main);
    TokenConfig dstu = Config(kDstu, 14);
    dstu.suite = Suite::kDstu;
    AddToken(dstu);
    AddToken(Config(kVersion8, 8));
    TokenConfig version9 = Config(kVersion9, 9);
    version9.journal.push_back({1, 1, 0, 0});
    AddToken(version9);
    AddToken(Config(kVersion10, 10));
  }

  void TearDown() override {
    VXFinalize();
    pcsc_.reset();
    tokens_.clear();
    ReleaseTransportObjects();
    SetBusyPauseForTesting(nullptr);
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    SetSharedObjectNameSuffixForTesting("");
  }

  static TokenConfig Config(uint32_t serial, uint8_t version) {
    TokenConfig config;
    config.serial = serial;
    config.version = version;
    return config;
  }

  struct Token {
    explicit Token(const TokenConfig& config) : token(config), card(token) {}
    EmulatedToken token;
    EmulatedCard card;
  };

  void AddToken(const TokenConfig& config) {
    tokens_.push_back(std::make_unique<Token>(config));
    pcsc_->AddReader(ReaderName(tokens_.size() - 1), &tokens_.back()->card);
  }
  std::string ReaderName(size_t index) const {
    return "ZVT V.Tok Nerit-1C " + std::to_string(index) + suffix_;
  }
  // The token of the main serial, put in its reader in place of the one there.
  EmulatedToken& ReplaceMain(const TokenConfig& config) {
    auto replacement = std::make_unique<Token>(config);
    pcsc_->SetCard(ReaderName(0), &replacement->card);
    tokens_[0] = std::move(replacement);
    return tokens_[0]->token;
  }
  EmulatedToken& Main() { return tokens_[0]->token; }
  EmulatedToken& TokenOf(uint32_t serial) {
    for (auto& token : tokens_) {
      if (token->token.Serial() == serial) return token->token;
    }
    return tokens_[0]->token;
  }

  static uint32_t OpenCount(uint32_t serial) { return SessionSlotOpenCount(serial); }

  struct Released {
    void operator()(IVXVTNerit1C* object) const { object->Release(); }
  };
  using Object = std::unique_ptr<IVXVTNerit1C, Released>;

  Object NewObject(bool carrier) {
    IVXVTNerit1C* object = VXGetInterface((carrier ? carrierType_ : deviceType_).c_str());
    EXPECT_NE(object, nullptr);
    return Object(object);
  }
  static IVXDeviceInfoApplication* InfoView(IVXVTNerit1C* device) {
    uint32_t capabilities = 0;
    void* references[2] = {};
    EXPECT_EQ(device->GetApplication("DeviceInfoExtension", &capabilities, references), 0);
    return static_cast<IVXDeviceInfoApplication*>(references[0]);
  }

  std::string suffix_;
  std::string deviceType_;
  std::string carrierType_;
  std::unique_ptr<FakePcsc> pcsc_ = std::make_unique<FakePcsc>();
  std::vector<std::unique_ptr<Token>> tokens_;
};

TEST_F(InformationTest, JournalAnswers) {
  struct Case {
    const char* what;
    const char* name;
    uint32_t index;
    bool outputs;
    int answer;
    size_t journalReads;
    bool connects;
  };
  const Case cases[] = {
      {"index 255", "001234", 255, true, 1, 0, false},
      {"index 256", "001234", 256, true, 1, 0, false},
      {"index 0xFFFFFFFF", "001234", 0xFFFFFFFF, true, 1, 0, false},
      {"index 255, no outputs", "001234", 255, false, 1, 0, false},
      {"capability, version 9", "009009", 0, false, 0, 0, true},
      {"capability, version 8", "008008", 0, false, 4, 0, true},
      {"capability, version 13", "001234", 0, false, 0, 0, true},
      {"index 0 with an output reads it", "001234", 0, true, 0, 1, true},
      {"last record", "001234", 2, true, 0, 1, true},
      {"past the end", "001234", 3, true, 1, 1, true},
      {"index 254", "001234", 254, true, 1, 1, true},
      {"past the end, version 9", "009009", 1, true, 1, 1, true},
      {"no journal below version 9", "008008", 1, true, 5, 0, true},
      {"another index, no outputs", "001234", 1, false, 0xFFFF, 0, true},
      {"no such token", "777777", 0, true, 5, 0, true},
      {"no name", nullptr, 0, true, 5, 0, false},
  };
  Object device = NewObject(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedToken& token = TokenOf(c.name != nullptr ? static_cast<uint32_t>(std::atoi(c.name)) : 0);
    token.ClearLog();
    const size_t connects = pcsc_->CallCount(Call::kConnect);
    uint32_t value = 0x5A5A5A5A;
    TextBuffer operation;
    TextBuffer detail;
    TextBuffer result;
    const int answer =
        c.outputs ? device->GetJournalRecord(c.name, c.index, &value, operation.bytes,
                                             detail.bytes, result.bytes, 0)
                  : device->GetJournalRecord(c.name, c.index, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(token.CountCommand(wire::kReadJournal), c.journalReads);
    EXPECT_EQ(token.CountCommand(wire::kGetState), 0u);  // the journal asks no state
    EXPECT_EQ(pcsc_->CallCount(Call::kConnect) > connects, c.connects);
    if (answer != 0) {
      EXPECT_EQ(value, 0x5A5A5A5Au);
      EXPECT_TRUE(operation.Untouched() && detail.Untouched() && result.Untouched());
    }
    EXPECT_EQ(pcsc_->OpenCards(), 0u);
  }
}

TEST_F(InformationTest, JournalTextsByteForByte) {
  Object device = NewObject(false);
  for (uint32_t index = 0; index < std::size(kJournalTexts); ++index) {
    SCOPED_TRACE(index);
    const RecordTexts& expected = kJournalTexts[index];
    uint32_t value = 0;
    TextBuffer operation;
    TextBuffer detail;
    TextBuffer result;
    ASSERT_EQ(device->GetJournalRecord("001234", index, &value, operation.bytes, detail.bytes,
                                       result.bytes, 0),
              0);
    EXPECT_EQ(value, expected.value);
    EXPECT_TRUE(operation.Holds(expected.operation));
    EXPECT_TRUE(detail.Holds(expected.detail));
    EXPECT_TRUE(result.Holds(expected.result));
  }
  // Each output is written only where a place is given.
  TextBuffer result;
  EXPECT_EQ(device->GetJournalRecord("1234", 1, nullptr, nullptr, nullptr, result.bytes, 0), 0);
  EXPECT_TRUE(result.Holds(kJournalTexts[1].result));
  uint32_t value = 0;
  EXPECT_EQ(device->GetJournalRecord("1234", 0, &value, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(value, 0xDEADBEEFu);
}

TEST_F(InformationTest, DeviceInformationFields) {
  Object device = NewObject(false);
  uint32_t out[7];
  std::fill(std::begin(out), std::end(out), 0x5A5A5A5A);
  ASSERT_EQ(device->GetInfo("001234", &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                            &out[6], 0),
            0);
  const uint32_t expected[7] = {0x12, 13, 0xA1B2C3D4, 0, 0, 15, 15};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << "output " << i + 1;

  // One output alone; the others stay as the host left them.
  uint32_t version = 0;
  EXPECT_EQ(device->GetInfo("1234567", nullptr, &version, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0),
            0);
  EXPECT_EQ(version, 14u);
  uint32_t state = 0;
  EXPECT_EQ(device->GetDeviceInfoByte("001234", &state), 0);
  EXPECT_EQ(state, 0x41u);
}

TEST_F(InformationTest, PasswordFlagsAndTries) {
  struct Case {
    uint32_t reported;
    uint32_t flag1, flag2, triesLeft, passwordFlag;
  };
  const Case cases[] = {
      {0xF0000006, 1, 1, 0, 1},
      {0x10000006, 1, 1, 14, 1},
      {0x00000002, 1, 0, 15, 1},
      {0x30000004, 0, 1, 12, 1},
      {0x00000000, 0, 0, 15, 0},
      // Flags reported as none: no flag, no failed try.
      {0xFFFFFFFF, 0, 0, 15, 0},
  };
  Object device = NewObject(false);
  IVXDeviceInfoApplication* view = InfoView(device.get());
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.reported);
    TokenConfig config = Config(kMain, 13);
    config.reportedFlags = c.reported;
    ReplaceMain(config);
    uint32_t flag1 = 9, flag2 = 9, left = 99, most = 99;
    ASSERT_EQ(device->GetInfo("001234", nullptr, nullptr, nullptr, &flag1, &flag2, &left, &most, 0),
              0);
    EXPECT_EQ(flag1, c.flag1);
    EXPECT_EQ(flag2, c.flag2);
    EXPECT_EQ(left, c.triesLeft);
    EXPECT_EQ(most, 15u);

    uint32_t viewLeft = 99, viewMost = 99, flag = 9;
    EXPECT_EQ(view->GetPasswordTries("001234", &viewLeft, &viewMost), 0);
    EXPECT_EQ(viewLeft, c.triesLeft);
    EXPECT_EQ(viewMost, 15u);
    viewMost = 99;
    EXPECT_EQ(view->GetPasswordTries("001234", &viewLeft, nullptr), 0);
    EXPECT_EQ(view->GetPasswordTries("001234", nullptr, &viewMost), 0);
    EXPECT_EQ(viewMost, 15u);
    EXPECT_EQ(view->GetPasswordFlags("001234", &flag), 0);
    EXPECT_EQ(flag, c.passwordFlag);
  }
}

TEST_F(InformationTest, NothingAskedForStillReadsTheTokenOrIsRefused) {
  Object device = NewObject(false);
  IVXDeviceInfoApplication* view = InfoView(device.get());
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* what;
    std::function<int()> call;
    int answer;
    size_t infoReads;  // GetInfo exchanges beyond the connection's own
  };
  const Case cases[] = {
      {"GetPasswordTries", [&] { return view->GetPasswordTries("001234", nullptr, nullptr); }, 0, 1},
      {"GetPasswordFlags", [&] { return view->GetPasswordFlags("001234", nullptr); }, 0, 1},
      {"GetInfo",
       [&] {
         return device->GetInfo("001234", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0);
       },
       0xFFFF, 0},
      {"GetDeviceInfoByte", [&] { return device->GetDeviceInfoByte("001234", nullptr); }, 0xFFFF, 0},
  };
  // What setting up a connection reads.
  Main().ClearLog();
  uint32_t state = 0;
  ASSERT_EQ(device->GetDeviceInfoByte("001234", &state), 0);
  const size_t perCall = Main().CountCommand(wire::kGetInfo) - 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main().ClearLog();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(Main().CountCommand(wire::kGetInfo), perCall + c.infoReads);
  }
}

// The state query of a temporary connection: a refused request is enough
// for the information byte, not for the rest; a version without the query
// is never asked; the journal does not ask.
TEST_F(InformationTest, ReadinessOfATemporaryConnection) {
  struct Case {
    const char* what;
    uint32_t serial;
    int forcedState;  // -1: the token's own answer
    int info;
    int infoByte;
    size_t stateQueries;
  };
  const Case cases[] = {
      {"ready", kMain, -1, 0, 0, 1},
      {"invalid request", kMain, 20, 5, 0, 1},
      {"wrong password", kMain, 23, 5, 5, 1},
      {"busy", kMain, 24, 5, 5, 1},
      {"not supported", kMain, 99, 0, 0, 1},
      {"version 10 has no state query", kVersion10, -1, 0, 0, 0},
  };
  Object device = NewObject(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedToken& token = TokenOf(c.serial);
    char name[12];
    std::snprintf(name, sizeof name, "%06u", c.serial);
    const auto force = [&] {
      token.ClearFaults();
      token.ClearLog();
      if (c.forcedState >= 0) {
        token.InjectFault({FaultKind::kForceStatus, wire::kGetState, 0, 1,
                           static_cast<uint8_t>(c.forcedState)});
      }
    };
    uint32_t value = 0;
    force();
    EXPECT_EQ(device->GetInfo(name, &value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              c.info);
    EXPECT_EQ(token.CountCommand(wire::kGetState), c.stateQueries);
    force();
    EXPECT_EQ(device->GetDeviceInfoByte(name, &value), c.infoByte);
    EXPECT_EQ(token.CountCommand(wire::kGetState), c.stateQueries);
    force();
    EXPECT_EQ(device->GetJournalRecord(name, 0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(token.CountCommand(wire::kGetState), 0u);
    EXPECT_EQ(pcsc_->OpenCards(), 0u);
  }
}

TEST_F(InformationTest, BusyTokenIsAskedAgain) {
  Object device = NewObject(false);
  uint32_t state = 0;
  Main().ClearLog();
  ASSERT_EQ(device->GetDeviceInfoByte("001234", &state), 0);
  const size_t setUpReads = Main().CountCommand(wire::kGetInfo) - 1;

  // Three busy reports, then the token's own byte, never with bit 7.
  Main().ClearLog();
  Main().InjectFault({FaultKind::kBusyState, wire::kGetInfo, static_cast<unsigned>(setUpReads), 3});
  state = 0;
  EXPECT_EQ(device->GetDeviceInfoByte("001234", &state), 0);
  EXPECT_EQ(state, 0x41u);
  EXPECT_EQ(Main().CountCommand(wire::kGetInfo), setUpReads + 4);

  // A token that stays busy past the repeats is a device failure.
  Main().ClearLog();
  Main().InjectFault({FaultKind::kBusyState, wire::kGetInfo, static_cast<unsigned>(setUpReads),
                      kBusyRepeatLimit + 1});
  state = 7;
  EXPECT_EQ(device->GetDeviceInfoByte("001234", &state), 5);
  EXPECT_EQ(state, 7u);
  EXPECT_EQ(Main().CountCommand(wire::kGetInfo), setUpReads + kBusyRepeatLimit + 1);
  EXPECT_EQ(pcsc_->OpenCards(), 0u);
}

// Every path gives the temporary connection back: the session slot counts
// only the connection that the test holds, and only its card stays open.
TEST_F(InformationTest, TemporaryConnectionIsReleasedOnEveryPath) {
  TokenConnection* held = nullptr;
  ASSERT_EQ(OpenConnectionById(kMain, &held), kStatusSuccess);
  ASSERT_EQ(OpenCount(kMain), 1u);
  Main().ClearLog();
  Object device = NewObject(false);
  uint32_t state = 0;
  ASSERT_EQ(device->GetDeviceInfoByte("001234", &state), 0);
  const unsigned setUpReads = static_cast<unsigned>(Main().CountCommand(wire::kGetInfo) - 1);
  ASSERT_EQ(OpenCount(kMain), 1u);

  uint32_t value = 0;
  TextBuffer text;
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    std::function<int()> call;
    int answer;
  };
  const auto info = [&] {
    return device->GetInfo("001234", &value, &value, &value, &value, &value, &value, &value, 0);
  };
  const auto journal = [&](uint32_t index) {
    return device->GetJournalRecord("001234", index, &value, text.bytes, text.bytes, text.bytes, 0);
  };
  const Case cases[] = {
      {"information read", {}, info, 0},
      {"information byte read", {}, [&] { return device->GetDeviceInfoByte("001234", &value); }, 0},
      {"not ready", {{FaultKind::kForceStatus, wire::kGetState, 0, 1, 23}}, info, 5},
      {"information refused", {{FaultKind::kForceStatus, wire::kGetInfo, setUpReads, 1, 40}}, info, 5},
      {"card gone at the read", {{FaultKind::kRemoveCard, wire::kGetInfo, setUpReads, 1}}, info, 5},
      {"nothing asked",
       {},
       [&] {
         return device->GetInfo("001234", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0);
       },
       0xFFFF},
      {"information byte, nothing asked", {}, [&] { return device->GetDeviceInfoByte("001234", nullptr); }, 0xFFFF},
      {"journal record", {}, [&] { return journal(0); }, 0},
      {"journal ended", {}, [&] { return journal(3); }, 1},
      {"journal refused", {{FaultKind::kForceStatus, wire::kReadJournal, 0, 1, 40}}, [&] { return journal(0); }, 5},
      {"journal capability",
       {},
       [&] { return device->GetJournalRecord("001234", 0, nullptr, nullptr, nullptr, nullptr, 0); },
       0},
      {"journal, nothing asked",
       {},
       [&] { return device->GetJournalRecord("001234", 1, nullptr, nullptr, nullptr, nullptr, 0); },
       0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main().ClearFaults();
    if (!Main().Present()) Main().Insert();
    for (const Fault& fault : c.faults) Main().InjectFault(fault);
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(OpenCount(kMain), 1u);
    EXPECT_EQ(pcsc_->OpenCards(), 1u);
  }
  Main().ClearFaults();
  if (!Main().Present()) Main().Insert();

  // Memory running out anywhere on the way is caught. (What the connection
  // set-up itself holds when an allocation fails inside it is the set-up's
  // to give back; it is not looked at here.)
  IVXDeviceInfoApplication* view = InfoView(device.get());
  ASSERT_NE(view, nullptr);
  for (int successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    uint32_t tries = 0;
    FailAllocationAfter(successes);
    int answer = -1;
    EXPECT_NO_THROW(answer = view->GetPasswordTries("001234", &tries, nullptr));
    StopFailingAllocations();
    EXPECT_TRUE(answer == 0 || answer == 5 || answer == 0xFFFF) << answer;
    if (answer == 0 || successes > 200) {
      EXPECT_EQ(tries, 15u);
      break;
    }
  }
  CloseConnection(held);
}

// Every operation of the carrier beside the device's: the same answers where
// the two objects share the behaviour, and the carrier's 4, with nothing
// read, for the journal and the device information.
TEST_F(InformationTest, CarrierOperationsAgainstTheDevice) {
  uint32_t value = 0;
  char name[16] = {};
  uint8_t data[4] = {};
  TextBuffer text;
  struct Case {
    const char* what;
    std::function<int(IVXVTNerit1C*)> call;
    int device;
    int carrier;
  };
  const Case cases[] = {
      {"EnumDevices", [&](IVXVTNerit1C* o) { return o->EnumDevices(1, name, 0); }, 0, 0},
      {"EnumDevices past the end", [&](IVXVTNerit1C* o) { return o->EnumDevices(5, name, 0); }, 1, 1},
      {"GetApplication", [&](IVXVTNerit1C* o) { return o->GetApplication(nullptr, &value, nullptr); }, 0, 0},
      {"Close", [&](IVXVTNerit1C* o) { return o->Close(nullptr, 0); }, 0xFFFF, 0xFFFF},
      {"ChangePassword", [&](IVXVTNerit1C* o) { return o->ChangePassword(nullptr, "new", 0); }, 0xFFFF, 0xFFFF},
      {"EraseStorage", [&](IVXVTNerit1C* o) { return o->EraseStorage(nullptr, 0); }, 0xFFFF, 0xFFFF},
      {"GetStoredKeyType", [&](IVXVTNerit1C* o) { return o->GetStoredKeyType(nullptr, 0, &value, 0); }, 0xFFFF, 0xFFFF},
      {"ReadObject", [&](IVXVTNerit1C* o) { return o->ReadObject("001234", 5, data, &value, 0); }, 0xFFFF, 0xFFFF},
      {"WriteObject", [&](IVXVTNerit1C* o) { return o->WriteObject(nullptr, 5, data, sizeof(data), 0); }, 0xFFFF, 0xFFFF},
      {"DeviceReserved1", [](IVXVTNerit1C* o) { return o->DeviceReserved1(1, 2, 3); }, 4, 4},
      {"DeviceReserved2", [](IVXVTNerit1C* o) { return o->DeviceReserved2(1, 2, 3); }, 4, 4},
      {"DeviceReserved3", [](IVXVTNerit1C* o) { return o->DeviceReserved3(1, 2); }, 4, 4},
      {"DeviceReserved4", [](IVXVTNerit1C* o) { return o->DeviceReserved4(1, 2); }, 4, 4},
      {"GetJournalRecord",
       [&](IVXVTNerit1C* o) {
         return o->GetJournalRecord("001234", 1, &value, text.bytes, text.bytes, text.bytes, 0);
       },
       0, 4},
      {"GetJournalRecord 255",
       [&](IVXVTNerit1C* o) { return o->GetJournalRecord("001234", 255, &value, nullptr, nullptr, nullptr, 0); },
       1, 4},
      {"GetJournalRecord capability",
       [](IVXVTNerit1C* o) { return o->GetJournalRecord("001234", 0, nullptr, nullptr, nullptr, nullptr, 0); },
       0, 4},
      {"GetJournalRecord, no name",
       [&](IVXVTNerit1C* o) { return o->GetJournalRecord(nullptr, 0, &value, nullptr, nullptr, nullptr, 0); },
       5, 4},
      {"GetInfo",
       [&](IVXVTNerit1C* o) {
         return o->GetInfo("001234", &value, &value, &value, &value, &value, &value, &value, 0);
       },
       0, 4},
      {"GetInfo, no such token",
       [&](IVXVTNerit1C* o) {
         return o->GetInfo("777777", &value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
       },
       5, 4},
      {"GetDeviceInfoByte", [&](IVXVTNerit1C* o) { return o->GetDeviceInfoByte("001234", &value); }, 0, 4},
      {"GetDeviceInfoByte, no output", [](IVXVTNerit1C* o) { return o->GetDeviceInfoByte("001234", nullptr); }, 0xFFFF, 4},
  };
  for (bool carrier : {false, true}) {
    Object object = NewObject(carrier);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (carrier ? "carrier " : "device ") << c.what);
      EXPECT_EQ(c.call(object.get()), carrier ? c.carrier : c.device);
    }
  }

  // The carrier's information operations read nothing: not even a
  // connection is made.
  Object carrier = NewObject(true);
  const size_t connects = pcsc_->CallCount(Call::kConnect);
  value = 0x5A5A5A5A;
  text = TextBuffer();
  EXPECT_EQ(carrier->GetInfo("001234", &value, &value, &value, &value, &value, &value, &value, 0), 4);
  EXPECT_EQ(carrier->GetDeviceInfoByte("001234", &value), 4);
  EXPECT_EQ(carrier->GetJournalRecord("001234", 0, &value, text.bytes, nullptr, nullptr, 0), 4);
  EXPECT_EQ(value, 0x5A5A5A5Au);
  EXPECT_TRUE(text.Untouched());
  EXPECT_EQ(pcsc_->CallCount(Call::kConnect), connects);
}

}  // namespace
