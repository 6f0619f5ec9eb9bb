#include "tools/token-emulator/token_password.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kupyna/kupyna.h"
#include "tools/token-emulator/token_protection.h"
#include "tools/token-emulator/token_queries.h"

namespace token_emulator {
namespace {

inline constexpr uint8_t kStatusAlreadyAuthenticated = 22;
inline constexpr uint8_t kStatusWrongPassword = 23;
inline constexpr unsigned kChainLength = 10000;

// Bit 7 of a password command marks the Kupyna chain.
Suite ChainOf(uint8_t command) { return (command & 0x80) != 0 ? Suite::kDstu : Suite::kGost; }

// The chain's hash, one context for any number of 32-byte results.
class ChainHash {
 public:
  explicit ChainHash(Suite chain) : chain_(chain) {
    if (chain_ == Suite::kDstu) {
      kupyna_ = KupynaNew();
      return;
    }
    std::memset(&gost_, 0, sizeof gost_);
    Gost34311SetParam(&gost_, DefaultDKE, kGost34311ParamDke);
  }
  ~ChainHash() {
    KupynaFree(kupyna_);
    SecureWipe(&gost_, sizeof gost_);
  }
  ChainHash(const ChainHash&) = delete;
  ChainHash& operator=(const ChainHash&) = delete;

  // out may be the data itself.
  void Hash(const uint8_t* data, size_t length, uint8_t out[kPasswordValueSize]) {
    if (chain_ == Suite::kGost) {
      const uint8_t start[kPasswordValueSize] = {};
      Gost34311SetParam(&gost_, start, kGost34311ParamHash);
      Gost34311Update(data, static_cast<uint32_t>(length), &gost_);
      Gost34311Final(&gost_);
      Gost34311GetParam(&gost_, out, kGost34311ParamHash);
      return;
    }
    const uint32_t bits = 8 * kPasswordValueSize;
    KupynaSetParam(kupyna_, &bits, kKupynaParamHashBits);
    KupynaUpdate(data, static_cast<uint32_t>(8 * length), 0, kupyna_);
    KupynaFinal(kupyna_);
    KupynaGetParam(kupyna_, out, kKupynaParamValue);
  }

 private:
  Suite chain_;
  Gost34311Context gost_{};
  KupynaContext* kupyna_ = nullptr;
};

void EndSession(TokenCore& core) {
  core.sessionOpen = false;
  SecureWipe(core.sessionKey, sizeof core.sessionKey);
}

// The value logins are checked against. A token that was never formatted
// derives it once from the password it was configured with, by its suite's
// chain, and keeps only the value from then on.
const std::vector<uint8_t>& StoredValue(TokenCore& core) {
  PersistentState& s = core.persistent;
  if (s.passwordValue.size() != kPasswordValueSize) {
    s.passwordValue.assign(kPasswordValueSize, 0);
    DerivePasswordValue(s.suite, s.password.data(), s.password.size(), s.passwordValue.data());
    SecureWipe(s.password.data(), s.password.size());
    s.password.clear();
    core.persistentChanged = true;
  }
  return s.passwordValue;
}

void FreshSessionKey(uint8_t key[kSessionKeySize]) {
  std::random_device source;
  for (size_t i = 0; i < kSessionKeySize; i += 4) {
    const uint32_t word = source();
    std::memcpy(key + i, &word, 4);
  }
}

// The value a format or a password change sends replaces the old one.
void StoreNewValue(TokenCore& core, const uint8_t* value) {
  PersistentState& s = core.persistent;
  if (!s.passwordValue.empty()) SecureWipe(s.passwordValue.data(), s.passwordValue.size());
  s.passwordValue.assign(value, value + kPasswordValueSize);
  SecureWipe(s.password.data(), s.password.size());
  s.password.clear();
  core.persistentChanged = true;
}

void JournalByUser(TokenCore& core, uint8_t operation) {
  JournalEntry entry;
  entry.operation = operation;
  entry.detail = kJournalByUser;
  AppendJournal(core.persistent.journal, entry);
  core.persistentChanged = true;
}

void CountFailedTry(TokenCore& core) {
  PersistentState& s = core.persistent;
  if (s.failedTries < kMaxFailedTries) {
    ++s.failedTries;
    core.persistentChanged = true;
  }
}

}  // namespace

void DerivePasswordValue(Suite chain, const uint8_t* password, size_t length,
                         uint8_t value[kPasswordValueSize]) {
  ChainHash hash(chain);
  hash.Hash(password, length, value);
  for (unsigned i = 1; i < kChainLength; ++i) hash.Hash(value, kPasswordValueSize, value);
}

void HandleFormat(TokenCore& core, const Request& request, Reply&) {
  PersistentState& s = core.persistent;
  StoreNewValue(core, request.data);
  s.failedTries = 0;
  std::fill(s.publicArea.begin(), s.publicArea.end(), kErasedByte);
  std::fill(s.privateArea.begin(), s.privateArea.end(), kErasedByte);
  EraseKeyPair(s.signingKey);
  EraseKeyPair(s.agreementKey);
  core.keyTransfer.Reset();
  JournalByUser(core, kJournalFormatted);
  EndSession(core);
}

void HandleChangePassword(TokenCore& core, const Request& request, Reply& reply) {
  if (!SealedInSession(core, request, reply)) return;
  StoreNewValue(core, request.data);
  JournalByUser(core, kJournalPasswordChanged);
}

void HandleLogin(TokenCore& core, const Request& request, Reply& reply) {
  if (core.sessionOpen) {
    reply.status = kStatusAlreadyAuthenticated;
    return;
  }
  if (request.level != kLevelSealed) {
    reply.status = kStatusCorruptedRequest;
    return;
  }
  const std::vector<uint8_t>& value = StoredValue(core);
  uint8_t key[kSessionKeySize];
  ChainHash(ChainOf(request.command)).Hash(value.data(), value.size(), key);
  const bool opened = OpenRequest(request.layout, request.block, key) &&
                      std::memcmp(request.block + kDataOffset, value.data(), value.size()) == 0;
  if (!opened) {
    CountFailedTry(core);
    reply.status = kStatusWrongPassword;
    SecureWipe(key, sizeof key);
    return;
  }
  if (core.persistent.failedTries != 0) {
    core.persistent.failedTries = 0;
    core.persistentChanged = true;
  }
  FreshSessionKey(core.sessionKey);
  core.sessionOpen = true;
  std::memcpy(reply.data, core.sessionKey, kSessionKeySize);
  reply.level = kLevelSealed;
  reply.ownSealKey = true;
  std::memcpy(reply.sealKey, key, sizeof key);
  SecureWipe(key, sizeof key);
}

void HandleLogout(TokenCore& core, const Request&, Reply&) { EndSession(core); }

}  // namespace token_emulator
