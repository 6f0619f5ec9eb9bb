// Test suites that share one harness per test process. HarnessTest's: token
// 1 (GOST, serial 100001), another vendor's reader with a card, token 2
// (DSTU, serial 200002), in this reader order; a suite that needs other
// tokens names its own harness options with HarnessSuite.
#pragma once

#include <gtest/gtest.h>

#include "tests/common/pcsc_harness.h"

template <const char* kHarnessOptions>
class HarnessSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { harness_ = new PcscHarness(kHarnessOptions); }
  static void TearDownTestSuite() {
    delete harness_;
    harness_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(harness_->Started()) << harness_->Error(); }

  static inline PcscHarness* harness_ = nullptr;
};

inline constexpr char kTwoTokensAndAnotherReader[] =
    "--token 100001:gost:13 --other --token 200002:dstu:14";

using HarnessTest = HarnessSuite<kTwoTokensAndAnotherReader>;
