// The fixture of the cache tests: shared objects of the test's own, emulated
// tokens in their own readers, and the exchange counts of a token's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/test_object_names.h"
#include "tests/transport/cache/emulated_storage.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/busy_pause.h"
#include "transport/shared/shared_blocks.h"

namespace cache_test {

constexpr uint8_t kReadPage = 0x0B;
constexpr uint8_t kReadSigningPublicKey = 0x0E;
constexpr uint8_t kReadSigningParameters = 0x0F;
constexpr uint8_t kReadAgreementPublicKey = 0x10;
constexpr uint8_t kReadAgreementParameters = 0x11;
constexpr uint8_t kLogout = 0x14;

inline std::vector<uint8_t> Bytes(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 11 * i + (i >> 2));
  return bytes;
}

// A suite and the version real tokens pair it with.
struct Generation {
  token_emulator::Suite suite;
  uint8_t version;
};

inline std::string GenerationName(const ::testing::TestParamInfo<Generation>& info) {
  return (info.param.suite == token_emulator::Suite::kDstu ? "Dstu" : "Gost") +
         std::to_string(info.param.version);
}

class CacheTest : public ::testing::TestWithParam<Generation> {
 protected:
  void SetUp() override {
    suffix_ = UseTestObjectNames('c', VX_CACHE_TEST_BUILD);
    SetNamedMutexWaitForTesting(5000);
    SetBusyPauseForTesting([](uint32_t) {});
  }

  void TearDown() override {
    storages_.clear();
    ReleaseTransportObjects();
    SetBusyPauseForTesting(nullptr);
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    SetSharedObjectNameSuffixForTesting("");
  }

  token_emulator::TokenConfig Config(uint8_t version = 0) const {
    token_emulator::TokenConfig config;
    config.serial = 700000 + NameHash(suffix_) % 100000;
    config.suite = GetParam().suite;
    config.version = version != 0 ? version : GetParam().version;
    return config;
  }

  EmulatedStorage& Add(const token_emulator::TokenConfig& config) {
    storages_.push_back(std::make_unique<EmulatedStorage>(
        config, suffix_ + " " + std::to_string(storages_.size())));
    return *storages_.back();
  }

  // A token of that version on its own, for a test that runs through several
  // versions: the earlier tokens and the shared objects are gone.
  EmulatedStorage& Fresh(uint8_t version) {
    storages_.clear();
    ReleaseTransportObjects();
    token_emulator::TokenConfig config = Config(version);
    config.serial += version;
    return Add(config);
  }

  size_t Payload() const { return GetParam().suite == token_emulator::Suite::kDstu ? 64 : 56; }
  size_t Chunks(size_t size) const { return (size + Payload() - 1) / Payload(); }

  std::string suffix_;
  std::vector<std::unique_ptr<EmulatedStorage>> storages_;
};

}  // namespace cache_test
