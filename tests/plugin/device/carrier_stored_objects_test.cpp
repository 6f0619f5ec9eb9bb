// The carrier's stored objects beside the device's form of the shared base,
// on emulated tokens: the carrier answers GetStoredKeyType from the token's
// reply alone, never looks for a container at page 32, repeats no failed
// step and asks no token for its readiness; opened, it still reads no
// journal or device information.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "plugin/device/vtoknerit1c_carrier.h"
#include "tests/common/token_wire_codes.h"
#include "tests/plugin/device/stored_objects_fixture.h"
#include "transport/cache/memory_cache.h"

namespace stored_objects_test {
namespace {

namespace te = token_emulator;

constexpr uint32_t kFurther = 17;
constexpr uint32_t kUntouched = 0x5A5A;
constexpr uint32_t kContainerLength = 200;

void WriteContainer(te::EmulatedToken&, KeyMediaObject* media) {
  const std::vector<uint8_t> data = Bytes(kContainerLength, 0x21);
  ASSERT_EQ(media->WriteObject(nullptr, 5, data.data(), kContainerLength, 0), 0);
}

// A further object long enough to reach page 32, with a header of a type 7
// container of 300 bytes there; the private area stays erased.
void WriteAtOlderPlace(te::EmulatedToken&, KeyMediaObject* media) {
  constexpr size_t kAtPage32 = 1024 - 36;
  std::vector<uint8_t> further = Bytes(4060, 0x63);
  const uint8_t header[4] = {7, 0, 300 & 0xFF, 300 >> 8};
  std::copy(header, header + 4, further.begin() + kAtPage32);
  ASSERT_EQ(media->WriteObject(nullptr, kFurther, further.data(), 4060, 0), 0);
}

// The container written, then its area read from the token again: the
// first private page read fails `count` times with that fault.
std::function<void(te::EmulatedToken&, KeyMediaObject*)> UnreadableContainer(te::FaultKind kind,
                                                                             unsigned count) {
  return [kind, count](te::EmulatedToken& token, KeyMediaObject* media) {
    WriteContainer(token, media);
    ASSERT_EQ(InvalidateArea(media->connection(), kPrivateArea), kStatusSuccess);
    token.InjectFault({kind, wire::kReadPage, 0, count, 28});
  };
}

std::function<void(te::EmulatedToken&, KeyMediaObject*)> FailedErasure(unsigned skip) {
  return [skip](te::EmulatedToken& token, KeyMediaObject*) {
    token.InjectFault({te::FaultKind::kWrongMac, wire::kEraseSector, skip, 1, 0});
  };
}

TEST_F(StoredObjectsTest, TheCarrierBesideTheDevice) {
  struct Expected {
    int result;
    uint32_t value;
  };
  struct Case {
    const char* what;
    std::function<void(te::EmulatedToken&, KeyMediaObject*)> prepare;
    std::function<int(KeyMediaObject*, uint32_t*)> call;
    Expected device;
    Expected carrier;
  };
  uint8_t buffer[4096];
  const std::vector<uint8_t> data = Bytes(100, 0x44);
  const auto storedType = [](KeyMediaObject* m, uint32_t* v) {
    return m->GetStoredKeyType(nullptr, 0, v, 0);
  };
  const auto read = [&buffer](uint32_t type) {
    return [&buffer, type](KeyMediaObject* m, uint32_t* v) {
      return m->ReadObject(nullptr, type, buffer, v, 0);
    };
  };
  const auto none = [](te::EmulatedToken&, KeyMediaObject*) {};
  const auto wrongMacOnce = UnreadableContainer(te::FaultKind::kWrongMac, 1);
  const auto unreadable = UnreadableContainer(te::FaultKind::kForceStatus, 2);
  const Case cases[] = {
      {"stored type of a container", WriteContainer, storedType, {0, 5}, {1, kUntouched}},
      {"stored type of an erased token", none, storedType, {1, kUntouched}, {1, kUntouched}},
      {"stored type with a flag", WriteContainer,
       [](KeyMediaObject* m, uint32_t* v) { return m->GetStoredKeyType(nullptr, 1, v, 0); },
       {1, kUntouched}, {1, kUntouched}},
      {"stored type at the older place", WriteAtOlderPlace, storedType, {0, 7}, {1, kUntouched}},
      {"stored type, first page failing once", wrongMacOnce, storedType, {0, 5}, {5, kUntouched}},
      {"stored type, first page unreadable", unreadable, storedType, {5, kUntouched},
       {5, kUntouched}},
      {"the container", WriteContainer, read(5), {0, kContainerLength}, {0, kContainerLength}},
      {"a container of another type", WriteContainer, read(3), {5, kUntouched}, {5, kUntouched}},
      {"the size query", WriteContainer,
       [](KeyMediaObject* m, uint32_t* v) { return m->ReadObject(nullptr, 5, nullptr, v, 0); },
       {0, 4096}, {0, 4096}},
      {"a container at the older place", WriteAtOlderPlace, read(7), {0, 300}, {5, kUntouched}},
      {"a container whose first page fails once", wrongMacOnce, read(5), {0, kContainerLength},
       {5, kUntouched}},
      {"a container whose first page is unreadable", unreadable, read(5), {5, kUntouched},
       {5, kUntouched}},
      {"an erasure whose sector fails once", FailedErasure(2),
       [](KeyMediaObject* m, uint32_t*) { return m->EraseStorage(nullptr, 0); }, {0, kUntouched},
       {5, kUntouched}},
      {"a write whose erasure fails once", FailedErasure(0),
       [&data](KeyMediaObject* m, uint32_t*) {
         return m->WriteObject(nullptr, kFurther, data.data(), 100, 0);
       },
       {0, kUntouched}, {5, kUntouched}},
  };
  size_t next = 0;
  for (const Case& c : cases) {
    for (bool carrier : {false, true}) {
      SCOPED_TRACE(testing::Message() << (carrier ? "carrier: " : "device: ") << c.what);
      AddToken(13);
      const size_t i = next++;
      Media media = Open(i, carrier);
      ASSERT_NE(media, nullptr);
      c.prepare(token(i), media.get());
      uint32_t value = kUntouched;
      const Expected& expected = carrier ? c.carrier : c.device;
      EXPECT_EQ(c.call(media.get(), &value), expected.result);
      EXPECT_EQ(value, expected.value);
    }
  }
}

// The carrier's GetStoredKeyType reads the first private page once, as the
// device's does, and a failure is not repeated; the next call reads again.
TEST_F(StoredObjectsTest, TheCarrierReadsTheFirstPrivatePageOnce) {
  AddToken(13);
  Media carrier = Open(0, true);
  ASSERT_NE(carrier, nullptr);
  token(0).InjectFault({te::FaultKind::kWrongMac, wire::kReadPage, 0, 1, 0});
  uint32_t type = kUntouched;
  EXPECT_EQ(carrier->GetStoredKeyType(nullptr, 0, &type, 0), 5);
  EXPECT_EQ(Sent(0, wire::kReadPage), (std::vector<uint32_t>{128}));
  EXPECT_EQ(Sent(0, wire::kLogin).size(), 0u);
  token(0).ClearLog();
  EXPECT_EQ(carrier->GetStoredKeyType(Name(0).c_str(), 0, &type, 0), 1);
  EXPECT_EQ(Sent(0, wire::kReadPage), Indexes(128, 96));
  EXPECT_EQ(type, kUntouched);
  EXPECT_EQ(carrier->GetStoredKeyType("999999", 0, &type, 0), 7);
  Media unopened(new VTokNerit1CCarrier);
  EXPECT_EQ(unopened->GetStoredKeyType(nullptr, 0, &type, 0), 0xFFFF);
}

// The further object over a connection of the call's own: the device's form
// asks the token for its state first, the carrier does not.
TEST_F(StoredObjectsTest, TheCarriersFurtherObjectWithoutAReadinessQuery) {
  AddToken(13);
  const std::vector<uint8_t> data = Bytes(300, 0x71);
  {
    Media writing = Open(0);
    ASSERT_NE(writing, nullptr);
    ASSERT_EQ(writing->WriteObject(nullptr, kFurther, data.data(), 300, 0), 0);
  }
  for (bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "device");
    Media media(carrier ? static_cast<KeyMediaObject*>(new VTokNerit1CCarrier)
                        : static_cast<KeyMediaObject*>(new OpenedMedia));
    token(0).ClearLog();
    uint8_t buffer[4096];
    uint32_t length = 0;
    EXPECT_EQ(media->ReadObject(Name(0).c_str(), kFurther, buffer, &length, 0), 0);
    EXPECT_EQ(length, 300u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer));
    EXPECT_EQ(Sent(0, wire::kGetState).size(), carrier ? 0u : 1u);
  }
}

// Opened or not, the carrier's information operations answer 4 and
// exchange nothing with the token.
TEST_F(StoredObjectsTest, AnOpenedCarrierReadsNoInformation) {
  AddToken(13);
  Media carrier = Open(0, true);
  ASSERT_NE(carrier, nullptr);
  const std::string name = Name(0);
  uint32_t value = kUntouched;
  char text[256] = {};
  EXPECT_EQ(carrier->GetInfo(name.c_str(), &value, &value, &value, &value, &value, &value, &value,
                             0),
            4);
  EXPECT_EQ(carrier->GetInfo(nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0),
            4);
  EXPECT_EQ(carrier->GetDeviceInfoByte(name.c_str(), &value), 4);
  EXPECT_EQ(carrier->GetJournalRecord(name.c_str(), 0, &value, text, text, text, 0), 4);
  EXPECT_EQ(carrier->GetJournalRecord(nullptr, 1, &value, text, nullptr, nullptr, 0), 4);
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(text[0], 0);
  EXPECT_TRUE(token(0).Log().empty());
}

}  // namespace
}  // namespace stored_objects_test
