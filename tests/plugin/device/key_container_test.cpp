// Key containers through the sibling-library stand-in: compaction on
// writing and expansion on reading, a full form too long for the host's
// buffer, and the container that the device object builds from the token's
// key pairs when the container area cannot be read, with every library step
// failing in turn and nothing of the library's left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "containers/container_password.h"
#include "containers/parameters/builtin_parameter_blob.h"
#include "containers/conversion/vtoknerit1c_pki.h"
#include "plugin/device/vtoknerit1c.h"
#include "tests/common/token_wire_codes.h"
#include "tests/containers/conversion/container_builder.h"
#include "tests/containers/conversion/stub_library.h"
#include "tests/plugin/device/stored_objects_fixture.h"

namespace stored_objects_test {
namespace {

namespace te = token_emulator;

constexpr uint8_t kReadSigningParameters = 0x0F;
constexpr uint8_t kReadAgreementParameters = 0x11;

te::CryptoConfig Keys(bool signing, bool agreement) {
  te::CryptoConfig crypto;
  if (signing) crypto.signingKey = Bytes(31, 0x29);
  if (agreement) crypto.agreementKey = Bytes(31, 0x47);
  return crypto;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class KeyContainerTest : public StoredObjectsTest {
 protected:
  void SetUp() override {
    StoredObjectsTest::SetUp();
    ASSERT_TRUE(stub_.ready());
    stub_.Reset();
  }
  void TearDown() override {
    ExpectNothingLeft();
    StoredObjectsTest::TearDown();
  }
  void ExpectNothingLeft() const {
    const DravonStubStatus status = stub_.Status();
    EXPECT_EQ(status.liveObjects, 0u);
    EXPECT_EQ(status.outstandingBuffers, 0u);
    EXPECT_EQ(status.foreignFrees, 0u);
  }

  // keys keys on standard curves (or on the built-in parameter blob, which
  // the compact form replaces by its name) under the opening password, with
  // attributes of that many bytes.
  std::vector<uint8_t> Full(size_t keys, size_t attributeBytes, bool blob = false) const {
    ContainerSpec spec;
    EntrySpec entry;
    for (size_t i = 0; i < keys; ++i) {
      KeySpec key;
      key.bytes = Pattern(40, static_cast<uint8_t>(i));
      key.params = StandardCurveParams(static_cast<uint32_t>(i % 6));
      key.params.dke = StandardDke(static_cast<uint32_t>(i % 6));
      key.password = kPassword;
      key.reference = Pattern(32, static_cast<uint8_t>(i + 1));
      if (blob) {
        key.params = ParamSpec();
        key.params.kind = ParamSpec::kBlob;
        key.params.blob.assign(kBuiltinParameterBlob, kBuiltinParameterBlob + kBuiltinParameterBlobSize);
        key.blobForm = true;
      }
      entry.keys.push_back(key);
    }
    if (attributeBytes != 0) {
      entry.attributes.push_back({kContainerAttributeOid1, Pattern(attributeBytes, 3)});
    }
    spec.entries.push_back(entry);
    spec.attributePassword = kPassword;
    spec.protection = kPassword;
    return BuildContainer(stub_.library(), spec);
  }

  std::vector<uint8_t> Compacted(const std::vector<uint8_t>& full) {
    VTokNerit1CPKI pki;
    pki.SetPassword(kPassword);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (pki.CompactContainer(full.data(), static_cast<uint32_t>(full.size()), &bytes, &size) != 1) {
      return {};
    }
    std::vector<uint8_t> compact(bytes, bytes + size);
    pki.FreeDravonBuffer(bytes);
    return compact;
  }

  std::string Content(const std::vector<uint8_t>& bytes, const char* password = kPassword) const {
    std::string text = stub_.Describe(bytes, password);
    // A standard curve reference and the explicit records it stands for
    // are the same content.
    for (size_t at; (at = text.find("standard ")) != std::string::npos;) {
      text.erase(at, text.find("=> ", at) + 3 - at);
    }
    return text;
  }

  StubLibrary stub_;
};

TEST_F(KeyContainerTest, AContainerTooLongForTheAreaIsCompactedAndReadBackInFull) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  const std::vector<uint8_t> full = Full(6, 1800);
  ASSERT_GT(full.size(), 3068u);
  const std::vector<uint8_t> compact = Compacted(full);
  ASSERT_LE(compact.size(), 3068u);
  token(0).ClearLog();
  stub_.Reset();
  ASSERT_EQ(media->WriteObject(nullptr, 5, full.data(), static_cast<uint32_t>(full.size()), 0), 0);
  EXPECT_EQ(Sent(0, wire::kEraseSector), Indexes(4, 3));
  EXPECT_EQ(Sent(0, wire::kWritePage), Indexes(128, (compact.size() + 4 + 31) / 32));
  ExpectNothingLeft();

  std::vector<uint8_t> read(4096);
  uint32_t length = 0;
  ASSERT_EQ(media->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
  read.resize(length);
  EXPECT_EQ(Content(read), Content(full));
  ExpectNothingLeft();
}

TEST_F(KeyContainerTest, ContainersThatCannotBeCompactedEnoughAreNotWritten) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  const std::vector<uint8_t> undecodable = Bytes(3069, 0x17);
  const std::vector<uint8_t> stillTooLong = Full(2, 3100);
  ASSERT_GT(Compacted(stillTooLong).size(), 3068u);
  for (const std::vector<uint8_t>* data : {&undecodable, &stillTooLong}) {
    token(0).ClearLog();
    EXPECT_EQ(media->WriteObject(nullptr, 5, data->data(), static_cast<uint32_t>(data->size()), 0), 5);
    EXPECT_TRUE(token(0).Log().empty());
    ExpectNothingLeft();
  }
  // The library withdrawn: a container above the area cannot be written,
  // and a stored compact one is handed out unexpanded.
  const std::vector<uint8_t> compact = Compacted(Full(6, 1800));
  ASSERT_EQ(media->WriteObject(nullptr, 5, compact.data(), static_cast<uint32_t>(compact.size()), 0), 0);
  stub_.Withdraw();
  const std::vector<uint8_t> full = Full(6, 1800);
  EXPECT_EQ(media->WriteObject(nullptr, 5, full.data(), static_cast<uint32_t>(full.size()), 0), 5);
  std::vector<uint8_t> read(4096);
  uint32_t length = 0;
  EXPECT_EQ(media->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
  EXPECT_EQ(length, compact.size());
  EXPECT_TRUE(std::equal(compact.begin(), compact.end(), read.begin()));
  stub_.Publish();
}

// A compact container whose full form is longer than the host's 4,096
// bytes: refused, nothing written into the buffer past its end (and no
// library buffer left).
TEST_F(KeyContainerTest, AnExpansionLongerThanTheHostsBufferIsRefused) {
  AddToken(13);
  Media media = Open(0);
  ASSERT_NE(media, nullptr);
  // Just under the host's buffer in full: handed out.
  const std::vector<uint8_t> fits = Full(7, 0, true);
  ASSERT_GT(fits.size(), 3068u);
  ASSERT_LE(fits.size(), 4096u);
  ASSERT_EQ(media->WriteObject(nullptr, 5, fits.data(), static_cast<uint32_t>(fits.size()), 0), 0);
  std::vector<uint8_t> read(4096);
  uint32_t readLength = 0;
  ASSERT_EQ(media->ReadObject(nullptr, 5, read.data(), &readLength, 0), 0);
  read.resize(readLength);
  EXPECT_EQ(Content(read), Content(fits));
  // 5,031 bytes in full, 1,538 compact.
  const std::vector<uint8_t> full = Full(9, 0, true);
  ASSERT_GT(full.size(), 4096u);
  const std::vector<uint8_t> compact = Compacted(full);
  ASSERT_LE(compact.size(), 3068u);
  ASSERT_EQ(media->WriteObject(nullptr, 5, compact.data(), static_cast<uint32_t>(compact.size()), 0), 0);
  stub_.Reset();
  std::vector<uint8_t> host(4096 + 64, 0xEE);
  uint32_t length = 0;
  EXPECT_EQ(media->ReadObject(nullptr, 5, host.data(), &length, 0), 5);
  EXPECT_TRUE(std::all_of(host.begin() + 4096, host.end(), [](uint8_t b) { return b == 0xEE; }));
  ExpectNothingLeft();
  // A buffer of exactly the host's size, for the address sanitizer.
  std::vector<uint8_t> exact(4096);
  EXPECT_EQ(media->ReadObject(nullptr, 5, exact.data(), &length, 0), 5);
}

// The device object opened on a token whose container area cannot be read.
class BuiltContainerTest : public KeyContainerTest {
 protected:
  struct DeviceEnd {
    void operator()(IVXVTNerit1C* device) const { device->Release(); }
  };
  using Device = std::unique_ptr<IVXVTNerit1C, DeviceEnd>;

  Device OpenDevice(size_t i, bool applicationFirst = false) {
    Device device(CreateVTokNerit1C());
    if (applicationFirst) {
      void* references[2] = {};
      uint32_t capabilities = 0;
      EXPECT_EQ(device->GetApplication(nullptr, &capabilities, references), 0);
    }
    EXPECT_EQ(device->Open(Name(i).c_str(), kPassword, 0), 0);
    token(i).ClearLog();
    return device;
  }
  // Every read of a page fails with a token status from now on.
  void UnreadablePages(size_t i, uint8_t status = 28) {
    token(i).InjectFault({te::FaultKind::kForceStatus, wire::kReadPage, 0, 100000, status});
  }
  // What the token reports of its key pair, through the device's own
  // hardware-crypto object, as the built entry is to carry it.
  std::string ExpectedEntry(IVXVTNerit1C* device, bool signing) {
    void* references[2] = {};
    uint32_t capabilities = 0;
    EXPECT_EQ(device->GetApplication(nullptr, &capabilities, references), 0);
    auto* hardware = static_cast<ICSPHardware*>(references[0]);
    CurveParameters curve = {};
    CurveBasePoint point = {};
    uint8_t publicKey[76] = {};
    const int got = signing ? hardware->GetSignaturePublicKey(&curve, &point, publicKey)
                            : hardware->GetKeyAgreementPublicKey(&curve, &point, publicKey);
    EXPECT_EQ(got, 1);
    uint8_t identifier[32] = {};
    const std::vector<uint8_t> table = StandardDke(0);
    EXPECT_EQ(DravonCalcKeyIdentifier(stub_.library(), publicKey, (curve.m + 7) / 8, table.data(),
                                      identifier),
              0);
    std::vector<uint8_t> records(sizeof curve + sizeof point);
    std::memcpy(records.data(), &curve, sizeof curve);
    std::memcpy(records.data() + sizeof curve, &point, sizeof point);
    return "key \n  params curve " + Hex(records) + " dke std\n  key-dke std\n  reference " +
           Hex(std::vector<uint8_t>(identifier, identifier + 32)) + "\n";
  }
  static std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 15]);
    }
    return text;
  }
};

TEST_F(BuiltContainerTest, OneEntryPerKeyPairProtectedWithTheContainerPassword) {
  struct Case {
    bool signing;
    bool agreement;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    AddToken(13, Keys(c.signing, c.agreement));
    Device device = OpenDevice(i);
    std::string expected = "option 0\nentry\n";
    if (c.signing) expected += ExpectedEntry(device.get(), true);
    if (c.agreement) expected += ExpectedEntry(device.get(), false);
    UnreadablePages(i);
    std::vector<uint8_t> read(4096);
    uint32_t length = 0;
    ASSERT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
    read.resize(length);
    EXPECT_EQ(stub_.Describe(read, kContainerPassword), expected);
    EXPECT_EQ(stub_.Describe(read, kPassword), "");
    EXPECT_EQ(Sent(i, wire::kReadPage), (std::vector<uint32_t>{128}));
    uint32_t sizeOnly = 0;
    EXPECT_EQ(device->ReadObject(nullptr, 5, nullptr, &sizeOnly, 0), 0);
    EXPECT_EQ(sizeOnly, length);
    ExpectNothingLeft();
  }
}

TEST_F(BuiltContainerTest, NoKeyPairNoLibraryOrNoReplyBuildsNothing) {
  AddToken(13, Keys(false, false));
  AddToken(13, Keys(true, true));
  Device bare = OpenDevice(0);
  UnreadablePages(0);
  std::vector<uint8_t> read(4096);
  uint32_t length = 0;
  EXPECT_EQ(bare->ReadObject(nullptr, 5, read.data(), &length, 0), 5);

  Device device = OpenDevice(1);
  UnreadablePages(1);
  stub_.Withdraw();
  EXPECT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 5);
  stub_.Publish();
  // Replies that never came (lost twice: the repeat after the reconnect
  // too), or a token that keeps answering busy: no build, not a key read.
  token(1).ClearFaults();
  for (const te::Fault& fault :
       {te::Fault{te::FaultKind::kDropReply, wire::kReadPage, 0, 2, 0},
        te::Fault{te::FaultKind::kBusyStatus, wire::kReadPage, 0, 100000, 0}}) {
    token(1).ClearLog();
    token(1).InjectFault(fault);
    EXPECT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 5);
    EXPECT_EQ(token(1).CountCommand(kReadSigningParameters), 0u);
    EXPECT_EQ(token(1).CountCommand(kReadAgreementParameters), 0u);
    token(1).ClearFaults();
  }
  // A reply that fails its check twice (the repeat after a new login too)
  // still builds.
  token(1).InjectFault({te::FaultKind::kWrongMac, wire::kReadPage, 0, 2, 0});
  EXPECT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
}

// A hardware-crypto object made before Open, over no connection, would
// find no key pair: the build uses one over the opened connection.
TEST_F(BuiltContainerTest, TheBuildReadsOverTheOpenedConnection) {
  AddToken(13, Keys(true, false));
  Device device = OpenDevice(0, true);
  UnreadablePages(0);
  std::vector<uint8_t> read(4096);
  uint32_t length = 0;
  ASSERT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
  read.resize(length);
  EXPECT_EQ(Count(stub_.Describe(read, kContainerPassword), "key "), 1u);
  // Closed and opened again: a new connection, and the build follows it.
  ASSERT_EQ(device->Close(nullptr, 0), 0);
  ASSERT_EQ(device->Open(Name(0).c_str(), kPassword, 0), 0);
  read.assign(4096, 0);
  ASSERT_EQ(device->ReadObject(nullptr, 5, read.data(), &length, 0), 0);
}

TEST_F(BuiltContainerTest, EveryLibraryStepFailingInTurnLeavesNothingBehind) {
  AddToken(13, Keys(true, true));
  Device device = OpenDevice(0);
  UnreadablePages(0);
  std::vector<uint8_t> read(4096);
  uint32_t length = 0;
  uint32_t failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE(failAt);
    ASSERT_LT(failAt, 100u);
    stub_.Reset(failAt);
    const int result = device->ReadObject(nullptr, 5, read.data(), &length, 0);
    ExpectNothingLeft();
    if (result == 0) break;
    // Only the container object itself answers 0xFFFF.
    EXPECT_EQ(result, failAt == 1 ? 0xFFFF : 5) << stub_.CallLog();
  }
  // Container, key list, and per entry key, parameters, SetExplicit,
  // SetKeyData, protected key, SetMode, Protect, identifier, reference,
  // SetValue, AddKey; then SetKeyList, SetProtection and Encode.
  EXPECT_EQ(failAt, 2 + 2 * 11 + 3 + 1);
}

}  // namespace
}  // namespace stored_objects_test
