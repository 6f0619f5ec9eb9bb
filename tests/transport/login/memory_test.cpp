// The DSTU-suite escrow and stored password when the cipher context cannot
// be had: 4, nothing half written that a later step would trust. This
// program supplies the cipher library's record allocation pair itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "crypto/kalyna/kalyna_memory.h"
#include "transport/login/session_escrow.h"
#include "transport/login/stored_password.h"
#include "transport/protocol/token_status.h"

namespace {

bool refuseMemory = false;

}  // namespace

void* KalynaAllocateRecord(size_t size) { return refuseMemory ? nullptr : std::malloc(size); }

void KalynaReleaseRecord(void* record) { std::free(record); }

namespace {

class DstuWithoutMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_->flags = 0x08000000;
    std::memset(connection_->sessionKey, 0x5A, sizeof(connection_->sessionKey));
  }
  void TearDown() override { refuseMemory = false; }

  std::unique_ptr<SessionSlot> slot_ = std::make_unique<SessionSlot>();
  std::unique_ptr<TokenConnection> connection_ = std::make_unique<TokenConnection>();
};

TEST_F(DstuWithoutMemory, AnEscrowThatCannotWrapLeavesACheckValueNoPasswordMatches) {
  ASSERT_EQ(EscrowSessionKeyDstu(slot_.get(), "pass", connection_.get()), kStatusSuccess);
  connection_->sessionKey[0] ^= 0xFF;  // a new session
  refuseMemory = true;
  EXPECT_EQ(EscrowSessionKeyDstu(slot_.get(), "pass", connection_.get()), kStatusOutOfMemory);
  EXPECT_EQ(RecoverSessionKeyDstu("pass", connection_.get(), slot_.get()), kStatusOutOfMemory);
  refuseMemory = false;
  // The new check value beside the old wrapped key: the join is refused
  // until the next escrow.
  auto joiner = std::make_unique<TokenConnection>();
  EXPECT_EQ(RecoverSessionKeyDstu("pass", joiner.get(), slot_.get()), kStatusWrongPassword);
  ASSERT_EQ(EscrowSessionKeyDstu(slot_.get(), "pass", connection_.get()), kStatusSuccess);
  EXPECT_EQ(RecoverSessionKeyDstu("pass", joiner.get(), slot_.get()), kStatusSuccess);
}

TEST_F(DstuWithoutMemory, TheStoredPasswordIsClearedNotLeftInTheClear) {
  refuseMemory = true;
  std::memset(connection_->storedPassword, 0x33, sizeof(connection_->storedPassword));
  EXPECT_EQ(StorePassword("pass", connection_.get()), kStatusOutOfMemory);
  const uint8_t zero[64] = {};
  EXPECT_EQ(std::memcmp(connection_->storedPassword, zero, 64), 0);

  uint8_t out[64];
  std::memset(out, 0x44, sizeof(out));
  EXPECT_EQ(FetchPasswordDstu(connection_.get(), out), kStatusOutOfMemory);
  EXPECT_EQ(std::memcmp(out, zero, 64), 0);
}

}  // namespace
