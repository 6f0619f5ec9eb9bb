/*
 * Sets up and takes down what one hardware test runs on: emulated tokens behind in-process
 * readers, connections to them, and shared names of the test's own. AddToken gives a token the
 * next index, which Connect and Cell then take, so a token is added before it is connected to. The
 * suffix made in SetUp goes into reader names, mutex names and serials. TearDown puts the
 * process-wide settings back once the objects made under them are released.
 */
#include "tests/plugin/hardware/hardware_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "containers/parameters/csp_parameters.h"
#include "plugin/hardware/retained_object.h"
#include "transport/link/busy_pause.h"
#include "transport/link/slot_registration.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/secure_block.h"
#include "transport/shared/shared_blocks.h"

namespace hardware_test {
namespace {

uint32_t Hash(const std::string& text) {
  uint32_t h = 0x811C9DC5u;
  // The cast keeps a char above 0x7F from sign-extending into the upper 24 bits.
  for (char c : text) h = (h * 0x01000193u) ^ static_cast<uint8_t>(c);
  return h;
}

// AddToken and Connect both derive the key here, so both ends agree without a login exchange.
// Token 0's key starts 0x5A, 0x61 and token 1's 0x79, 0x80.
std::vector<uint8_t> SessionKey(size_t i) {
  std::vector<uint8_t> key(kSessionKeySize);
  for (size_t j = 0; j < key.size(); ++j) key[j] = static_cast<uint8_t>(0x5A + 7 * j + 31 * i);
  return key;
}

}  // namespace

std::string GenerationName(const ::testing::TestParamInfo<Generation>& info) {
  return (info.param.suite == token_emulator::Suite::kDstu ? "Dstu" : "Gost") +
         std::to_string(info.param.version);
}

bool StandardCurveOfDegree(uint32_t m, uint32_t* index, CurveParameters* curve,
                           CurveBasePoint* point) {
  CSPParameters parameters;
  // On false, index is unwritten and curve and point may hold another degree's curve.
  for (uint32_t i = 0; parameters.GetStandardCurve(1, i, curve, point) == 1; ++i) {
    if (curve->m == m) {
      *index = i;
      return true;
    }
  }
  return false;
}

void HardwareTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char suffix[24];
  // 2 + 8 + 1 + 8 characters and the terminator take 20 of the 24 bytes.
  std::snprintf(suffix, sizeof suffix, ".h%08x.%08x",
                Hash(std::string(info->test_suite_name()) + info->name()), Hash(VX_HARDWARE_TEST_BUILD));
  suffix_ = suffix;
  SetSharedObjectNameSuffixForTesting(suffix);
  SetNamedMutexWaitForTesting(5000);
  SetBusyPauseForTesting([](uint32_t) {});
}

void HardwareTest::TearDown() {
  // Objects stand on cells and cells on connections, so they go in that order.
  FreeRetainedObjects();
  cells_.clear();
  for (TokenConnection* connection : connections_) CloseConnection(connection);
  connections_.clear();
  ReleaseTransportObjects();
  SetBusyPauseForTesting(nullptr);
  SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
  SetSharedObjectNameSuffixForTesting("");
}

size_t HardwareTest::AddToken(uint8_t version) {
  token_emulator::TokenConfig config;
  const size_t i = tokens_.size();
  config.serial = 600000 + Hash(suffix_) % 100000 + static_cast<uint32_t>(i);
  config.suite = GetParam().suite;
  config.version = version != 0 ? version : GetParam().version;
  tokens_.push_back(std::make_unique<token_emulator::EmulatedToken>(config));
  cards_.push_back(std::make_unique<fake_pcsc::EmulatedCard>(*tokens_.back()));
  versions_.push_back(config.version);
  pcsc_.AddReader("ZVT V.Tok Nerit-1C hardware" + suffix_ + " " + std::to_string(i),
                  cards_.back().get());
  tokens_.back()->OpenSession(SessionKey(i).data());
  return i;
}

TokenConnection* HardwareTest::Connect(size_t i) {
  TokenConnection* connection = OpenReaderContext(static_cast<uint32_t>(i));
  EXPECT_NE(connection, nullptr);
  // ASSERT_NE cannot be used in a function that returns a value.
  if (connection == nullptr) return nullptr;
  connections_.push_back(connection);
  connection->serial = tokens_[i]->Serial();
  connection->flags = tokens_[i]->ReportedFlags() & kDstuSuiteFlag;
  connection->version = versions_[i];
  EXPECT_EQ(RegisterOpen(connection), kStatusSuccess);
  std::memcpy(connection->sessionKey, SessionKey(i).data(), kSessionKeySize);
  connection->sessionOpen = 1;
  return connection;
}

std::shared_ptr<ConnectionCell> HardwareTest::Cell(size_t i) {
  cells_.push_back(ConnectionCell::Make(Connect(i)));
  return cells_.back();
}

void HardwareTest::Released(TokenConnection* connection) {
  // Without this, TearDown would close the connection a second time.
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

std::string HardwareTest::MutexName(size_t i) const {
  char name[kReaderMutexNameSize];
  // The reader name has to match AddToken's character for character.
  return BuildReaderMutexName(
      name, ("ZVT V.Tok Nerit-1C hardware" + suffix_ + " " + std::to_string(i)).c_str());
}

}  // namespace hardware_test
