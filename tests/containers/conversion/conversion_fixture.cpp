/*
 * Supplies the steps the conversion tests share: building specs under the user's password,
 * converting through the media object, and checking the stub's counters. Converted buffers are
 * copied into vectors and handed back straight away, so a test never owns library memory. TearDown
 * repeats the counter check after each test, which makes a leak fail a test whose results were
 * right.
 */
#include "tests/containers/conversion/conversion_fixture.h"

#include <regex>

void ConversionTest::SetUp() {
  ASSERT_TRUE(stub_.ready());
  ASSERT_TRUE(media_.SetPassword(kUserPassword));
  // Starts the test from a fresh call log and count.
  stub_.Reset();
}

void ConversionTest::TearDown() { ExpectNothingLeft(); }

void ConversionTest::ExpectNothingLeft() const {
  const DravonStubStatus status = stub_.Status();
  EXPECT_EQ(status.liveObjects, 0u);
  EXPECT_EQ(status.outstandingBuffers, 0u);
  EXPECT_EQ(status.foreignFrees, 0u);
}

ContainerSpec ConversionTest::Spec(std::vector<KeySpec> keys,
                                   std::vector<std::pair<std::string, std::vector<uint8_t>>> attributes) const {
  ContainerSpec spec;
  // The password below covers the attributes and the container; each key carries its own, which a
  // test may change.
  spec.entries.push_back({std::move(keys), std::move(attributes)});
  spec.attributePassword = kUserPassword;
  spec.protection = kUserPassword;
  return spec;
}

KeySpec ConversionTest::Key(ParamSpec params, size_t length, uint8_t seed) const {
  KeySpec key;
  key.bytes = Pattern(length, seed);
  key.params = std::move(params);
  key.password = kUserPassword;
  return key;
}

std::vector<uint8_t> ConversionTest::Build(const ContainerSpec& spec) const {
  return BuildContainer(stub_.library(), spec);
}

namespace {

std::vector<uint8_t> Take(VTokNerit1CPKI& media, int answer, uint8_t* bytes, uint32_t size) {
  // Any answer but 1 must be exactly 0 and must leave the caller's null pointer untouched.
  if (answer != 1) {
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(bytes, nullptr);
    return {};
  }
  EXPECT_NE(bytes, nullptr);
  std::vector<uint8_t> out(bytes, bytes + size);
  // The buffer came from the conversion, so it goes back through the same media object, after the
  // copy.
  media.FreeDravonBuffer(bytes);
  return out;
}

}  // namespace

std::vector<uint8_t> ConversionTest::Compact(const std::vector<uint8_t>& full) {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int answer = media_.CompactContainer(full.data(), static_cast<uint32_t>(full.size()), &bytes, &size);
  return Take(media_, answer, bytes, size);
}

std::vector<uint8_t> ConversionTest::Expand(const std::vector<uint8_t>& compact) {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int answer = media_.ExpandContainer(compact.data(), static_cast<uint32_t>(compact.size()), &bytes, &size);
  return Take(media_, answer, bytes, size);
}

std::string Content(std::string description) {
  // "params standard 2 => X" becomes "params X", so a container with references compares equal to
  // one with the records written out.
  return std::regex_replace(description, std::regex("standard [0-9]+ => "), "");
}
