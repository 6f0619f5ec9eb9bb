// The plug-in's serial probe walking emulated tokens behind a private pcscd.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/common/harness_test.h"
#include "transport/link/token_reader.h"
#include "transport/protocol/token_status.h"

using E2eProbe = HarnessTest;

TEST_F(E2eProbe, EnumeratesBothTokensAndSkipsTheOtherReader) {
  uint32_t serials[2] = {0, 0};
  EXPECT_EQ(ProbeReaderSerial(0, &serials[0]), kStatusSuccess);
  EXPECT_EQ(ProbeReaderSerial(1, &serials[1]), kStatusSuccess);
  EXPECT_EQ(serials[0], 100001u);
  EXPECT_EQ(serials[1], 200002u) << "a DSTU token answers the GOST-size probe";
  uint32_t none = 7;
  EXPECT_EQ(ProbeReaderSerial(2, &none), kStatusNotFound);
  EXPECT_EQ(none, 7u);
  EXPECT_EQ(harness_->CountAtToken(1, 0x0D), 1u);
  EXPECT_EQ(harness_->CountAtToken(2, 0x0D), 1u);
}

TEST_F(E2eProbe, AnEmptyFirstReaderEndsTheWalk) {
  ASSERT_TRUE(harness_->Run("remove", "1"));
  uint32_t serial = 0;
  TokenStatus result = kStatusSuccess;
  // pcscd notices a pulled card at its next poll.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::chrono::steady_clock::now() < end;) {
    result = ProbeReaderSerial(0, &serial);
    if (result == kStatusNotFound) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(result, kStatusNotFound);
  ASSERT_TRUE(harness_->Run("insert", "1"));
}
