// The fixture of the hardware-crypto tests: emulated tokens in readers of the
// in-process PC/SC service, shared objects of the test's own, and connections
// as set-up and login leave them, each held in a cell of its own. The
// hardware-crypto and random-number objects a test makes (with new, as the
// device object does) are freed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/vtoknerit1c.h"
#include "plugin/hardware/connection_cell.h"
#include "plugin/hardware/hardware_objects.h"
#include "tools/fake-pcsc/fake_pcsc.h"
#include "tools/token-emulator/emulated_token.h"
#include "transport/link/token_connection.h"

namespace hardware_test {

// A suite and the version real tokens pair it with.
struct Generation {
  token_emulator::Suite suite;
  uint8_t version;
};

std::string GenerationName(const ::testing::TestParamInfo<Generation>& info);

// The standard polynomial-basis curve of field degree m, with its index.
bool StandardCurveOfDegree(uint32_t m, uint32_t* index, CurveParameters* curve,
                           CurveBasePoint* point);

class HardwareTest : public ::testing::TestWithParam<Generation> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool dstu() const { return GetParam().suite == token_emulator::Suite::kDstu; }
  // Bytes of data per chunk.
  uint32_t Payload() const { return dstu() ? 64 : 56; }

  // A token of this suite (of that version, 0 for the suite's), in a reader
  // of its own.
  size_t AddToken(uint8_t version = 0);
  // A logged-in connection to token i, sharing its session, set up as Open
  // leaves it; closed by the fixture unless Released.
  TokenConnection* Connect(size_t i);
  // A cell over a new connection to token i.
  std::shared_ptr<ConnectionCell> Cell(size_t i);
  // The connection is closed by its new owner.
  void Released(TokenConnection* connection);

  token_emulator::EmulatedToken& token(size_t i) { return *tokens_[i]; }
  std::string MutexName(size_t i) const;

  std::string suffix_;
  fake_pcsc::FakePcsc pcsc_;
  std::vector<std::unique_ptr<token_emulator::EmulatedToken>> tokens_;
  std::vector<std::unique_ptr<fake_pcsc::EmulatedCard>> cards_;
  std::vector<uint8_t> versions_;
  std::vector<TokenConnection*> connections_;
  std::vector<std::shared_ptr<ConnectionCell>> cells_;
};

}  // namespace hardware_test
