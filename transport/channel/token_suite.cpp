/*
 * Binds the primitives of each suite into a constant record, so that callers choose once through
 * SuiteOf and then work through function pointers. Small adapters bridge the entry points whose
 * argument order or return type differs from the record's; the others are stored directly.
 */
#include "transport/channel/token_suite.h"

#include "transport/channel/block_protection.h"
#include "transport/channel/key_ciphers.h"
#include "transport/channel/suite_hashes.h"
#include "transport/protocol/token_status.h"

namespace {

// The GOST entry points that cannot fail, in the record's shape.
TokenStatus ProtectGost(SecureBlock* block, uint8_t level, const uint8_t* key) {
  ProtectBlockGost(block, level, key);
  return kStatusSuccess;
}

// Swaps the last two arguments: the record passes level before key, ProtectBlockDstu takes key
// before level.
TokenStatus ProtectDstu(SecureBlock* block, uint8_t level, const uint8_t* key) {
  return ProtectBlockDstu(block, key, level);
}

TokenStatus ChainGost(const char* password, uint8_t value[32], uint8_t* key) {
  PasswordHashChainGost(password, value, key);
  return kStatusSuccess;
}

// Checks the command numbering at build time: a DSTU command must equal its GOST counterpart with
// kDstuVariantBit set, or the assertions below stop the build.
constexpr uint8_t Dstu(TokenCommand command) {
  return static_cast<uint8_t>(static_cast<uint8_t>(command) | kDstuVariantBit);
}
static_assert(Dstu(TokenCommand::Login) == static_cast<uint8_t>(TokenCommand::LoginDstu));
static_assert(Dstu(TokenCommand::Format) == static_cast<uint8_t>(TokenCommand::FormatDstu));
static_assert(Dstu(TokenCommand::ChangePassword) ==
              static_cast<uint8_t>(TokenCommand::ChangePasswordDstu));

}  // namespace

// constinit has the record ready before any dynamic initialization, so start-up code may use it.
// The cipher and its block size must change together, as callers size their data by
// cipherBlockSize.
constinit const TokenSuite kGostSuite{
    .block = kGostBlockLayout,
    .protect = ProtectGost,
    .verify = VerifyBlockGost,
    .cipher = CipherGostEcb,
    .cipherBlockSize = kGostCipherBlockSize,
    .hash = HashGost32,
    .passwordChain = ChainGost,
    .login = TokenCommand::Login,
    .format = TokenCommand::Format,
    .changePassword = TokenCommand::ChangePassword,
    .takesDke = true,
};

constinit const TokenSuite kDstuSuite{
    .block = kDstuBlockLayout,
    .protect = ProtectDstu,
    .verify = VerifyBlockDstu,
    .cipher = CipherKalynaEcb,
    .cipherBlockSize = kKalynaCipherBlockSize,
    .hash = HashKupyna32,
    .passwordChain = PasswordHashChainKupyna,
    .login = TokenCommand::LoginDstu,
    .format = TokenCommand::FormatDstu,
    .changePassword = TokenCommand::ChangePasswordDstu,
    .takesDke = false,
};

// The reference is to a static record and stays valid for the whole run.
const TokenSuite& SuiteOf(uint32_t flags) { return IsDstuSuite(flags) ? kDstuSuite : kGostSuite; }
