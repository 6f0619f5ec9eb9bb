/*
 * Checks that SecureWipe clears the 32 bytes from offset 4 while the bytes on both sides keep
 * 0xA5, and that a null pointer or a zero length is accepted.
 */
#include "common/secure_wipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(SecureWipe, ZeroesExactlyTheGivenBytes) {
  uint8_t buffer[40];
  std::memset(buffer, 0xA5, sizeof buffer);
  SecureWipe(buffer + 4, 32);
  for (size_t i = 0; i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], (i >= 4 && i < 36) ? 0 : 0xA5) << "byte " << i;
  }
}

TEST(SecureWipe, AcceptsNullAndEmpty) {
  SecureWipe(nullptr, 16);
  uint8_t byte = 7;
  SecureWipe(&byte, 0);
  EXPECT_EQ(byte, 7);
}
