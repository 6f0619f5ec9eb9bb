// The password value V10000 and the login key K = V10001 of both chains,
// against the plain reading of the chain over the public hash interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/common/hex.h"
#include "tests/transport/login/reference_hashes.h"
#include "transport/login/password_keys.h"
#include "transport/protocol/token_status.h"

namespace {

struct ChainCase {
  const char* name;
  std::string password;
};

const ChainCase kPasswords[] = {
    {"empty", ""},
    {"code page 1251", "\xcf\xe0\xf0\xee\xeb\xfc-\xb3\xbf"},
    {"one hash block", std::string(32, 'x')},
    {"longest kept", std::string(64, '\xe9')},
    {"longer than kept", std::string(100, 'q')},
};

class PasswordChain : public ::testing::TestWithParam<Suite> {
 protected:
  // V10000 and K from the chain under test.
  uint32_t Chain(const std::string& password, uint8_t value[32], uint8_t* key) {
    if (GetParam() == Suite::kGost) {
      PasswordHashChainGost(password.c_str(), value, key);
      return kStatusSuccess;
    }
    return PasswordHashChainKupyna(password.c_str(), value, key);
  }
};

TEST_P(PasswordChain, ValueAndKeyAreTheTenThousandthAndNextHash) {
  for (const ChainCase& c : kPasswords) {
    SCOPED_TRACE(c.name);
    const Value32 v10000 = ReferenceChain(GetParam(), c.password, 10000);
    const Value32 k = ReferenceHash(GetParam(), v10000.data(), v10000.size());

    uint8_t value[32];
    uint8_t key[32];
    ASSERT_EQ(Chain(c.password, value, key), kStatusSuccess);
    EXPECT_EQ(BytesToHex(value, 32), BytesToHex(v10000.data(), 32));
    EXPECT_EQ(BytesToHex(key, 32), BytesToHex(k.data(), 32));

  }
}

TEST_P(PasswordChain, TheValueAloneIsTheSame) {
  const Value32 v10000 = ReferenceChain(GetParam(), "12345678", 10000);
  uint8_t value[32];
  ASSERT_EQ(Chain("12345678", value, nullptr), kStatusSuccess);
  EXPECT_EQ(BytesToHex(value, 32), BytesToHex(v10000.data(), 32));
}

INSTANTIATE_TEST_SUITE_P(BothSuites, PasswordChain, ::testing::Values(Suite::kGost, Suite::kDstu),
                         [](const auto& info) {
                           return std::string(info.param == Suite::kGost ? "Gost" : "Dstu");
                         });

TEST(PasswordFits, UpToSixtyFourBytes) {
  size_t length = 99;
  EXPECT_TRUE(PasswordFits("", &length));
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(PasswordFits(std::string(64, 'p').c_str(), &length));
  EXPECT_EQ(length, 64u);
  EXPECT_FALSE(PasswordFits(std::string(65, 'p').c_str(), &length));
  EXPECT_FALSE(PasswordFits(nullptr, &length));
}

}  // namespace
