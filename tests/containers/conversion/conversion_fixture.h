// A conversion test: the stand-in loaded and published, a media object with
// the user's password, and checks that nothing was left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/conversion/vtoknerit1c_pki.h"
#include "tests/containers/conversion/container_builder.h"
#include "tests/containers/conversion/stub_library.h"

inline constexpr char kUserPassword[] = "user password 1";

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One entry of keys under the user's password, attributes as given.
  ContainerSpec Spec(std::vector<KeySpec> keys,
                     std::vector<std::pair<std::string, std::vector<uint8_t>>> attributes = {}) const;
  KeySpec Key(ParamSpec params, size_t length = 33, uint8_t seed = 1) const;
  std::vector<uint8_t> Build(const ContainerSpec& spec) const;
  // Converted bytes, or empty when the conversion answered 0 (it must then
  // hand out nothing).
  std::vector<uint8_t> Compact(const std::vector<uint8_t>& full);
  std::vector<uint8_t> Expand(const std::vector<uint8_t>& compact);
  std::string Describe(const std::vector<uint8_t>& bytes, const char* password = kUserPassword) const {
    return stub_.Describe(bytes, password);
  }
  void ExpectNothingLeft() const;

  StubLibrary stub_;
  VTokNerit1CPKI media_;
};

// The description with standard references written as the records they
// stand for: the content, whatever the form of the parameters.
std::string Content(std::string description);
