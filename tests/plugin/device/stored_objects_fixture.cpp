#include "tests/plugin/device/stored_objects_fixture.h"

#include <cstdio>
#include <cstring>

#include "plugin/device/device_name.h"
#include "plugin/device/vtoknerit1c_carrier.h"
#include "tests/plugin/plugin_test_support.h"
#include "transport/link/busy_pause.h"
#include "transport/shared/shared_blocks.h"

namespace stored_objects_test {
namespace {

uint32_t Hash(const std::string& text) {
  uint32_t h = 0x811C9DC5u;
  for (char c : text) h = (h * 0x01000193u) ^ static_cast<uint8_t>(c);
  return h;
}

}  // namespace

std::vector<uint8_t> Bytes(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 13 * i + (i >> 3));
  return bytes;
}

std::vector<uint32_t> Indexes(uint32_t first, uint32_t count) {
  std::vector<uint32_t> run;
  for (uint32_t i = 0; i < count; ++i) run.push_back(first + i);
  return run;
}

void StoredObjectsTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".o%08x.%08x",
                Hash(std::string(info->test_suite_name()) + info->name()),
                Hash(VX_STORED_OBJECTS_TEST_BUILD));
  suffix_ = suffix;
  SetSharedObjectNameSuffixForTesting(suffix);
  SetNamedMutexWaitForTesting(2000);
  SetBusyPauseForTesting([](uint32_t) {});
  // The stand-in at its defaults. (This also links in the plug-in tests'
  // support, whose environment runs the library entry first: Open needs
  // the plug-in's lock made.)
  ClearStubSettings();
}

void StoredObjectsTest::TearDown() {
  ReleaseTransportObjects();
  SetBusyPauseForTesting(nullptr);
  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  SetSharedObjectNameSuffixForTesting("");
}

token_emulator::EmulatedToken& StoredObjectsTest::AddToken(
    uint8_t version, const token_emulator::CryptoConfig& crypto) {
  token_emulator::TokenConfig config;
  const size_t i = tokens_.size();
  config.serial = 400000 + Hash(suffix_) % 100000 * 4 % 100000 + static_cast<uint32_t>(i);
  config.version = version;
  config.suite = version >= 14 ? token_emulator::Suite::kDstu : token_emulator::Suite::kGost;
  config.crypto = crypto;
  tokens_.push_back(std::make_unique<token_emulator::EmulatedToken>(config));
  cards_.push_back(std::make_unique<fake_pcsc::EmulatedCard>(*tokens_.back()));
  pcsc_.AddReader(ReaderName(i), cards_.back().get());
  return *tokens_.back();
}

std::string StoredObjectsTest::ReaderName(size_t i) const {
  return "ZVT V.Tok Nerit-1C stored" + suffix_ + " " + std::to_string(i);
}

std::string StoredObjectsTest::Name(size_t i) const {
  char name[kDeviceNameBufferSize];
  FormatDeviceName(tokens_[i]->Serial(), name);
  return name;
}

Media StoredObjectsTest::Open(size_t i, bool carrier) {
  Media media(carrier ? static_cast<KeyMediaObject*>(new VTokNerit1CCarrier)
                      : static_cast<KeyMediaObject*>(new OpenedMedia));
  if (media->Open(Name(i).c_str(), kPassword, 0) != VX_RESULT_OK) {
    ADD_FAILURE() << "not opened";
    return nullptr;
  }
  tokens_[i]->ClearLog();
  return media;
}

std::vector<uint32_t> StoredObjectsTest::Sent(size_t i, uint8_t command) const {
  std::vector<uint32_t> sent;
  for (const token_emulator::ExchangeRecord& record : tokens_[i]->Log()) {
    if (record.outcome != token_emulator::Outcome::kMalformed && record.command == command) {
      sent.push_back(record.parameter);
    }
  }
  return sent;
}

}  // namespace stored_objects_test
