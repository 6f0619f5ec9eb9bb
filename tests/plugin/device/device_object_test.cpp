// Device and carrier objects: device names, EnumDevices over the token
// readers and the registered handles, GetApplication and its objects.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "include/vtoknerit1c.h"
#include "plugin/device/device_name.h"
#include "plugin/hardware/hardware_objects.h"
#include "plugin/entry/plugin_entry.h"
#include "tests/common/allocation_hook.h"
#include "tests/common/test_object_names.h"
#include "tests/common/token_wire_codes.h"
#include "tests/plugin/plugin_test_support.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/registered_handles.h"
#include "transport/shared/shared_blocks.h"

namespace {

using fake_pcsc::Call;
using fake_pcsc::EmulatedCard;
using fake_pcsc::FakePcsc;
using token_emulator::EmulatedToken;
using token_emulator::Suite;
using token_emulator::TokenConfig;

TEST(DeviceName, DecimalValueOfAText) {
  const std::pair<const char*, int32_t> cases[] = {
      {"001234", 1234},       {"1234567", 1234567},   {"  -12", -12},
      {"\t\n+7x", 7},         {"999680", 999680},     {"abc", 0},
      {"", 0},                {"- 5", 0},             {"12 34", 12},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999", INT_MAX},
      {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseDeviceNumber(text), value);
  }
}

TEST(DeviceName, SignedDecimalOfAtLeastSixDigits) {
  const std::pair<uint32_t, const char*> cases[] = {
      {1234, "001234"},   {1234567, "1234567"}, {0, "000000"},
      {999680, "999680"}, {0xFFFFFFFF, "-00001"}, {0x80000000, "-2147483648"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(text);
    char name[kDeviceNameBufferSize + 4];
    std::memset(name, 0x5A, sizeof(name));
    FormatDeviceName(number, name);
    EXPECT_STREQ(name, text);
    EXPECT_EQ(name[kDeviceNameBufferSize], 0x5A);
  }
}

// Objects made through the exports, with an empty registered-handle table
// before and after each test.
class DeviceObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStubSettings();
    UseStub();
    char name[VX_TYPE_NAME_BUFFER_SIZE];
    ASSERT_EQ(VXEnumDeviceTypes(0, name), 0);
    deviceType_ = name;
    ASSERT_EQ(VXEnumDeviceTypes(1, name), 0);
    carrierType_ = name;
    ClearHandleTable();
  }
  void TearDown() override {
    ClearHandleTable();
    VXFinalize();
  }

  static void ClearHandleTable() {
    uint32_t number = 0;
    while (EnumRegisteredHandle(0, &number) == 0) UnregisterHandle(number);
  }

  IVXVTNerit1C* NewObject(bool carrier) {
    IVXVTNerit1C* object = VXGetInterface((carrier ? carrierType_ : deviceType_).c_str());
    EXPECT_NE(object, nullptr);
    return object;
  }

  struct Released {
    void operator()(IVXVTNerit1C* object) const { object->Release(); }
  };
  using Object = std::unique_ptr<IVXVTNerit1C, Released>;

  std::string deviceType_;
  std::string carrierType_;
};

// A name buffer as the host fills it, with room past the 12 bytes.
struct NameBuffer {
  char bytes[16];
  explicit NameBuffer(const char* text = "") {
    std::memset(bytes, 0x5A, sizeof(bytes));
    std::strcpy(bytes, text);
  }
  static NameBuffer Handles(uint32_t context, uint32_t card) {
    NameBuffer buffer;
    std::memcpy(buffer.bytes, &context, 4);
    std::memcpy(buffer.bytes + 4, &card, 4);
    return buffer;
  }
  std::string Text() const { return bytes; }
  bool operator==(const NameBuffer& other) const {
    return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
  }
};

TEST_F(DeviceObjectTest, RegistersUnregistersAndListsHandles) {
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    for (uint32_t i = 0; i < 3; ++i) {
      NameBuffer buffer = NameBuffer::Handles(0x1000 + i, 0x2000 + i);
      ASSERT_EQ(object->EnumDevices(VX_ENUM_REGISTER_HANDLE, buffer.bytes, 0), 0);
      EXPECT_EQ(buffer.Text(), std::to_string(999680 + i));
    }
    // The pair is kept as the host gave it: context first.
    EXPECT_EQ(ProcessHandleTable().entries[1].context, 0x1001u);
    EXPECT_EQ(ProcessHandleTable().entries[1].card, 0x2001u);

    // The number is written back in the device name's form.
    NameBuffer second(" +999681 x");
    EXPECT_EQ(object->EnumDevices(VX_ENUM_UNREGISTER_HANDLE, second.bytes, 0), 0);
    EXPECT_EQ(second.Text(), "999681");
    NameBuffer again("999681");
    EXPECT_EQ(object->EnumDevices(VX_ENUM_UNREGISTER_HANDLE, again.bytes, 0), 1);
    EXPECT_EQ(again, NameBuffer("999681"));

    const std::pair<int, const char*> listed[] = {
        {VX_ENUM_REGISTERED_MARKER, "999680"},
        {VX_ENUM_REGISTERED_MARKER | 1, "999682"},
        {VX_ENUM_REGISTERED_MARKER | 2, nullptr},
    };
    for (const auto& [index, text] : listed) {
      NameBuffer buffer("x");
      EXPECT_EQ(object->EnumDevices(index, buffer.bytes, 0), text ? 0 : 1);
      if (text != nullptr) {
        EXPECT_EQ(buffer.Text(), text);
      } else {
        EXPECT_EQ(buffer, NameBuffer("x"));
      }
    }

    NameBuffer reuse = NameBuffer::Handles(7, 8);
    EXPECT_EQ(object->EnumDevices(VX_ENUM_REGISTER_HANDLE, reuse.bytes, 0), 0);
    EXPECT_EQ(reuse.Text(), "999681");
    ClearHandleTable();
  }
}

TEST_F(DeviceObjectTest, UnregisterOfANonHandleNumberIsADeviceFailure) {
  Object object(NewObject(false));
  for (const char* text : {"001234", "999808", "0", "abc", "-1"}) {
    SCOPED_TRACE(text);
    NameBuffer buffer(text);
    EXPECT_EQ(object->EnumDevices(VX_ENUM_UNREGISTER_HANDLE, buffer.bytes, 0), 5);
    EXPECT_EQ(buffer, NameBuffer(text));
  }
  NameBuffer none;
  EXPECT_EQ(object->EnumDevices(VX_ENUM_REGISTERED_MARKER, none.bytes, 0), 1);
}

TEST_F(DeviceObjectTest, FullHandleTableIsADeviceFailure) {
  Object object(NewObject(false));
  for (uint32_t i = 0; i < kRegisteredHandleCount; ++i) {
    NameBuffer buffer = NameBuffer::Handles(1, i + 1);
    ASSERT_EQ(object->EnumDevices(VX_ENUM_REGISTER_HANDLE, buffer.bytes, 0), 0);
  }
  NameBuffer full = NameBuffer::Handles(1, 1000);
  const NameBuffer asFilled = full;
  EXPECT_EQ(object->EnumDevices(VX_ENUM_REGISTER_HANDLE, full.bytes, 0), 5);
  EXPECT_EQ(full, asFilled);

  NameBuffer first("999680");
  ASSERT_EQ(object->EnumDevices(VX_ENUM_UNREGISTER_HANDLE, first.bytes, 0), 0);
  NameBuffer next = NameBuffer::Handles(1, 1001);
  EXPECT_EQ(object->EnumDevices(VX_ENUM_REGISTER_HANDLE, next.bytes, 0), 0);
  EXPECT_EQ(next.Text(), "999680");
  NameBuffer last;
  EXPECT_EQ(object->EnumDevices(VX_ENUM_REGISTERED_MARKER | 127, last.bytes, 0), 0);
  EXPECT_EQ(last.Text(), "999807");
}

// Token readers with emulated tokens behind the in-process PC/SC service,
// with shared objects and reader mutexes of the test's own.
class TokenReaders : public DeviceObjectTest {
 protected:
  void SetUp() override {
    suffix_ = UseTestObjectNames('r', VX_PLUGIN_DEVICE_TEST_BUILD);
    DeviceObjectTest::SetUp();
    gost_ = std::make_unique<EmulatedToken>(Config(1234, Suite::kGost, 13));
    dstu_ = std::make_unique<EmulatedToken>(Config(1234567, Suite::kDstu, 14));
    gostCard_ = std::make_unique<EmulatedCard>(*gost_);
    dstuCard_ = std::make_unique<EmulatedCard>(*dstu_);
    pcsc_.AddReader("ZVT V.Tok Nerit-1C 0" + suffix_, gostCard_.get());
    pcsc_.AddReader("Other Reader 0");
    pcsc_.AddReader("ZVT V.Tok Nerit-1C 1" + suffix_, dstuCard_.get());
  }
  void TearDown() override {
    DeviceObjectTest::TearDown();
    ReleaseTransportObjects();
    SetSharedObjectNameSuffixForTesting("");
  }

  static TokenConfig Config(uint32_t serial, Suite suite, uint8_t version) {
    TokenConfig config;
    config.serial = serial;
    config.suite = suite;
    config.version = version;
    return config;
  }

  std::string suffix_;
  FakePcsc pcsc_;
  std::unique_ptr<EmulatedToken> gost_;
  std::unique_ptr<EmulatedToken> dstu_;
  std::unique_ptr<EmulatedCard> gostCard_;
  std::unique_ptr<EmulatedCard> dstuCard_;
};

TEST_F(TokenReaders, ListsSerialNumbersAsDeviceNames) {
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    const std::pair<int, const char*> cases[] = {
        {0, "001234"}, {1, "1234567"}, {2, nullptr}, {0x3FFFFFFF, nullptr}, {INT_MIN, nullptr},
    };
    for (const auto& [index, text] : cases) {
      SCOPED_TRACE(index);
      NameBuffer buffer("as filled");
      EXPECT_EQ(object->EnumDevices(index, buffer.bytes, 0), text ? 0 : 1);
      if (text != nullptr) {
        EXPECT_EQ(buffer.Text(), text);
      } else {
        EXPECT_EQ(buffer, NameBuffer("as filled"));
      }
    }
  }
  // Every probe closed what it opened.
  EXPECT_EQ(pcsc_.OpenCards(), 0u);
  EXPECT_EQ(pcsc_.OpenContexts(), 0u);
}

// Where the host passes no place for an output, nothing is written and the
// answer is the one the call would give; an input that is none (the handle
// pair to register, the name to unregister) is the operation's failure.
TEST_F(TokenReaders, NoPlaceForAnOutputIsNotACrash) {
  EXPECT_EQ(VXEnumDeviceTypes(0, nullptr), 0);
  EXPECT_EQ(VXEnumDeviceTypes(1, nullptr), 0);
  EXPECT_EQ(VXEnumDeviceTypes(2, nullptr), 1);
  EXPECT_EQ(VXGetInterface(nullptr), nullptr);
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    const std::pair<int, int> cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {VX_ENUM_REGISTER_HANDLE, 5},
        {VX_ENUM_UNREGISTER_HANDLE, 5},
        {VX_ENUM_REGISTERED_MARKER, 1},
    };
    for (const auto& [index, answer] : cases) {
      SCOPED_TRACE(index);
      EXPECT_EQ(object->EnumDevices(index, nullptr, 0), answer);
    }
    EXPECT_EQ(object->GetApplication(nullptr, nullptr, nullptr), 0);
    void* references[2] = {};
    EXPECT_EQ(object->GetApplication(nullptr, nullptr, references), 0);
  }
  EXPECT_EQ(pcsc_.OpenCards(), 0u);
  EXPECT_EQ(pcsc_.OpenContexts(), 0u);
}

// An opened object answers its own name, as the host gave it to Open, at
// every index: no reader is probed and no handle is registered or removed.
TEST_F(TokenReaders, OpenedObjectAnswersItsOwnNameAtEveryIndex) {
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    ASSERT_EQ(object->Open("1234", "12345678", 0), 0);
    const size_t exchanges = gost_->Log().size() + dstu_->Log().size();
    for (int index : {0, 1, 2, INT_MIN, VX_ENUM_REGISTER_HANDLE, VX_ENUM_UNREGISTER_HANDLE,
                      VX_ENUM_REGISTERED_MARKER}) {
      SCOPED_TRACE(index);
      NameBuffer buffer = NameBuffer::Handles(0x1000, 0x2000);
      EXPECT_EQ(object->EnumDevices(index, buffer.bytes, 0), 0);
      EXPECT_EQ(buffer.Text(), "1234");
    }
    EXPECT_EQ(gost_->Log().size() + dstu_->Log().size(), exchanges);
    uint32_t number = 0;
    EXPECT_NE(EnumRegisteredHandle(0, &number), 0u);
    EXPECT_EQ(object->Close(nullptr, 0), 0);
  }
}

// A numeric extension name on a closed device object: a connection of the
// object's own to that token, set up but not logged in, for the
// random-number object alone; Release closes it.
TEST_F(TokenReaders, NumericExtensionNameConnectsWithoutALogin) {
  const std::pair<const char*, EmulatedToken*> tokens[] = {{"001234", gost_.get()},
                                                           {"1234567", dstu_.get()}};
  for (const auto& [name, token] : tokens) {
    SCOPED_TRACE(name);
    Object object(NewObject(false));
    uint32_t capabilities = 0;
    void* references[2] = {&capabilities, &capabilities};
    ASSERT_EQ(object->GetApplication(name, &capabilities, references), 0);
    EXPECT_EQ(capabilities, 0x151Du);
    EXPECT_EQ(references[0], nullptr);
    auto* random = static_cast<ICSPHardwareRNG*>(references[1]);
    ASSERT_NE(random, nullptr);
    uint8_t bytes[16];
    EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 1);
    EXPECT_GE(token->CountCommand(wire::kGetRandom), 1u);
    EXPECT_EQ(token->CountCommand(wire::kLogin) + token->CountCommand(wire::kLoginDstu), 0u);
    EXPECT_FALSE(token->SessionOpen());
    EXPECT_EQ(pcsc_.OpenCards(), 1u);
    object.reset();
    EXPECT_EQ(pcsc_.OpenCards(), 0u);
    const size_t exchanges = token->Log().size();
    EXPECT_EQ(random->GenerateRandom(bytes, sizeof(bytes)), 0);
    EXPECT_EQ(token->Log().size(), exchanges);
  }
}

TEST_F(TokenReaders, FailedProbeIsADeviceFailure) {
  Object object(NewObject(false));
  pcsc_.InjectFailure(Call::kTransmit, kPcscRemovedCard);
  NameBuffer buffer("as filled");
  EXPECT_EQ(object->EnumDevices(0, buffer.bytes, 0), 5);
  EXPECT_EQ(buffer, NameBuffer("as filled"));
  EXPECT_EQ(object->EnumDevices(0, buffer.bytes, 0), 0);
  EXPECT_EQ(buffer.Text(), "001234");
}

// A card whose reader runs out of memory as it powers it up.
class ExhaustedCard : public fake_pcsc::FakeCard {
 public:
  void PowerUp() override { throw std::bad_alloc(); }
  std::vector<uint8_t> Transmit(const uint8_t*, size_t) override { return {}; }
};

TEST_F(TokenReaders, ExceptionBelowTheProbeIsCaught) {
  ExhaustedCard exhausted;
  pcsc_.SetCard("ZVT V.Tok Nerit-1C 0" + suffix_, &exhausted);
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    NameBuffer buffer("as filled");
    int answer = -1;
    EXPECT_NO_THROW(answer = object->EnumDevices(0, buffer.bytes, 0));
    EXPECT_EQ(answer, 0xFFFF);
    EXPECT_EQ(buffer, NameBuffer("as filled"));
    EXPECT_EQ(object->EnumDevices(1, buffer.bytes, 0), 0);
    EXPECT_EQ(buffer.Text(), "1234567");
  }
}

TEST_F(DeviceObjectTest, DeviceApplicationsAreMadeOnceAndHandedOutAgain) {
  Object object(NewObject(false));
  uint32_t capabilities = 0;
  EXPECT_EQ(object->GetApplication(nullptr, &capabilities, nullptr), 0);
  EXPECT_EQ(capabilities, 0x151Du);

  void* first[2] = {};
  void* second[2] = {};
  capabilities = 0;
  ASSERT_EQ(object->GetApplication(nullptr, &capabilities, first), 0);
  EXPECT_EQ(capabilities, 0x151Du);
  ASSERT_EQ(object->GetApplication(nullptr, &capabilities, second), 0);
  ASSERT_NE(first[0], nullptr);
  ASSERT_NE(first[1], nullptr);
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first[1], second[1]);

  void* alias[2] = {nullptr, &capabilities};
  ASSERT_EQ(object->GetApplication("AliasExtension", &capabilities, alias), 0);
  void* aliasAgain[2] = {};
  ASSERT_EQ(object->GetApplication("AliasExtension", &capabilities, aliasAgain), 0);
  EXPECT_EQ(alias[0], aliasAgain[0]);
  EXPECT_EQ(alias[1], &capabilities);  // reference 1 is not written

  void* info[2] = {};
  ASSERT_EQ(object->GetApplication("DeviceInfoExtension", &capabilities, info), 0);
  auto* view = static_cast<IVXDeviceInfoApplication*>(info[0]);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetInterfaceVersion(), 6);
  EXPECT_EQ(view->InfoReserved1(0, 0), 4);
  EXPECT_EQ(view->InfoReserved2(0, 0), 4);
  EXPECT_EQ(view->InfoReserved3(0, 0, 0, 0), 4);

  // The objects of the first request outlive the device object.
  object.reset();
  EXPECT_EQ(static_cast<ICSPHardware*>(first[0])->HardwareReserved1(0), 0);
  uint8_t random[8];
  EXPECT_EQ(static_cast<ICSPHardwareRNG*>(first[1])->GenerateRandom(random, sizeof(random)), 0);
}

TEST_F(DeviceObjectTest, AliasExtension) {
  Object object(NewObject(false));
  uint32_t capabilities = 0;
  void* references[2] = {};
  ASSERT_EQ(object->GetApplication("AliasExtension", &capabilities, references), 0);
  auto* alias = static_cast<IVXAliasApplication*>(references[0]);
  EXPECT_EQ(alias->GetInterfaceVersion(), 2);
  EXPECT_EQ(alias->GetAlias(nullptr, nullptr), 1);
  uint32_t length = 0;
  EXPECT_EQ(alias->GetAlias(nullptr, &length), 1);
  EXPECT_EQ(length, 26u);
  char text[VX_ALIAS_BUFFER_SIZE + 1];
  std::memset(text, 0x5A, sizeof(text));
  EXPECT_EQ(alias->GetAlias(text, nullptr), 1);
  EXPECT_STREQ(text, "1.3.6.1.4.1.61837.1.1.8.22");
  EXPECT_EQ(text[VX_ALIAS_BUFFER_SIZE], 0x5A);
}

TEST_F(DeviceObjectTest, NumericExtensionNames) {
  Object object(NewObject(false));
  const std::pair<const char*, int> cases[] = {
      {"0", 4}, {"abc", 4}, {"", 4}, {"000000", 4},
      // No token can be connected by number yet.
      {"001234", 5}, {"999680", 5},
  };
  for (const auto& [name, answer] : cases) {
    SCOPED_TRACE(name);
    uint32_t capabilities = 0;
    void* references[2] = {&capabilities, &capabilities};
    EXPECT_EQ(object->GetApplication(name, &capabilities, references), answer);
    EXPECT_EQ(capabilities, 0x151Du);
    EXPECT_EQ(references[0], &capabilities);
    EXPECT_EQ(references[1], &capabilities);
  }
}

TEST_F(DeviceObjectTest, ExhaustedMemory) {
  // Making the hardware-crypto object, or after it the random-number one.
  for (int successes : {0, 1}) {
    SCOPED_TRACE(successes);
    Object object(NewObject(false));
    uint32_t capabilities = 0;
    void* references[2] = {};
    FailAllocationAfter(successes);
    EXPECT_EQ(object->GetApplication(nullptr, &capabilities, references), 0xFFFF);
    StopFailingAllocations();
    EXPECT_EQ(capabilities, 0x151Du);
    EXPECT_EQ(references[0] != nullptr, successes == 1);
    // A later request makes what is missing.
    EXPECT_EQ(object->GetApplication(nullptr, &capabilities, references), 0);
    EXPECT_NE(references[1], nullptr);
  }
  // Making the device object (then its alias), or the carrier object.
  for (int successes : {0, 1}) {
    FailAllocationAfter(successes);
    EXPECT_EQ(VXGetInterface(deviceType_.c_str()), nullptr);
    StopFailingAllocations();
  }
  FailAllocationAfter(0);
  EXPECT_EQ(VXGetInterface(carrierType_.c_str()), nullptr);
  StopFailingAllocations();
}

TEST_F(DeviceObjectTest, CarrierAnswersItsCapabilitiesOnly) {
  Object carrier(NewObject(true));
  uint32_t capabilities = 0;
  EXPECT_EQ(carrier->GetApplication(nullptr, &capabilities, nullptr), 0);
  EXPECT_EQ(capabilities, 0x1Du);
  for (const char* name : {static_cast<const char*>(nullptr), "AliasExtension",
                           "DeviceInfoExtension", "001234"}) {
    void* references[2] = {&capabilities, &capabilities};
    capabilities = 0;
    EXPECT_EQ(carrier->GetApplication(name, &capabilities, references), 0);
    EXPECT_EQ(capabilities, 0x1Du);
    EXPECT_EQ(references[0], &capabilities);
    EXPECT_EQ(references[1], &capabilities);
  }
  uint32_t value = 0;
  char text[64];
  EXPECT_EQ(carrier->GetJournalRecord("001234", 0, &value, text, text, text, 0), 4);
  EXPECT_EQ(carrier->GetInfo("001234", &value, &value, &value, &value, &value, &value, &value, 0),
            4);
  EXPECT_EQ(carrier->GetDeviceInfoByte("001234", &value), 4);
}

TEST_F(DeviceObjectTest, ReservedOperationsAreNotSupported) {
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    EXPECT_EQ(object->DeviceReserved1(1, 2, 3), 4);
    EXPECT_EQ(object->DeviceReserved2(1, 2, 3), 4);
    EXPECT_EQ(object->DeviceReserved3(1, 2), 4);
    EXPECT_EQ(object->DeviceReserved4(1, 2), 4);
  }
}

TEST_F(DeviceObjectTest, UnopenedObjectsRefuseTheOperationsOfAnOpenToken) {
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Object object(NewObject(carrier));
    uint32_t value = 0;
    uint8_t data[4] = {};
    EXPECT_EQ(object->Close(nullptr, 0), 0xFFFF);
    EXPECT_EQ(object->ChangePassword(nullptr, "new", 0), 0xFFFF);
    EXPECT_EQ(object->EraseStorage(nullptr, 0), 0xFFFF);
    EXPECT_EQ(object->GetStoredKeyType(nullptr, 0, &value, 0), 0xFFFF);
    EXPECT_EQ(object->WriteObject(nullptr, 5, data, sizeof(data), 0), 0xFFFF);
    EXPECT_EQ(object->ReadObject("001234", 5, data, &value, 0), 0xFFFF);
  }
  Object device(NewObject(false));
  uint32_t value = 0;
  EXPECT_EQ(device->GetJournalRecord("001234", 255, &value, nullptr, nullptr, nullptr, 0), 1);
}

}  // namespace
