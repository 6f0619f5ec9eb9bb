#include "transport/cache/key_cache.h"

#include <cstring>

#include "transport/cache/cache_locks.h"
#include "transport/commands/key_pair_reads.h"
#include "transport/login/token_login.h"
#include "transport/protocol/token_limits.h"
#include "transport/shared/shared_blocks.h"

namespace {

enum KeyEntry : uint32_t {
  kSigningParametersEntry,
  kSigningPublicKeyEntry,
  kAgreementParametersEntry,
  kAgreementPublicKeyEntry,
};

struct EntryView {
  uint8_t* blob;
  uint32_t size;
  uint32_t* present;
  uint32_t* cached;
};

EntryView ViewEntry(KeyCacheSlot* slot, KeyEntry entry) {
  switch (entry) {
    case kSigningParametersEntry:
      return {slot->signingParameters, kParameterBlockSize, &slot->signingParametersPresent,
              &slot->signingParametersCached};
    case kSigningPublicKeyEntry:
      return {slot->signingPublicKey, kSigningPublicKeySize, &slot->signingPublicKeyPresent,
              &slot->signingPublicKeyCached};
    case kAgreementParametersEntry:
      return {slot->agreementParameters, kParameterBlockSize, &slot->agreementParametersPresent,
              &slot->agreementParametersCached};
    case kAgreementPublicKeyEntry:
      break;
  }
  return {slot->agreementPublicKey, kAgreementPublicKeySize, &slot->agreementPublicKeyPresent,
          &slot->agreementPublicKeyCached};
}

static_assert(sizeof(KeyCacheSlot::signingParameters) == kParameterBlockSize);
static_assert(sizeof(KeyCacheSlot::signingPublicKey) == kSigningPublicKeySize);
static_assert(sizeof(KeyCacheSlot::agreementParameters) == kParameterBlockSize);
static_assert(sizeof(KeyCacheSlot::agreementPublicKey) == kAgreementPublicKeySize);

TokenStatus ReadEntry(TokenConnection* connection, KeyEntry entry, uint8_t* blob) {
  switch (entry) {
    case kSigningParametersEntry:
      return ReadSigningParameters(connection, blob);
    case kSigningPublicKeyEntry:
      return ReadSigningPublicKey(connection, blob);
    case kAgreementParametersEntry:
      return ReadAgreementParameters(connection, blob);
    case kAgreementPublicKeyEntry:
      break;
  }
  return ReadAgreementPublicKey(connection, blob);
}

// A 22 while not logged in: another session holds the token. Logging out
// ends it for every process of the machine, so the repeats are few.
TokenStatus ReadEntryLoggingOut(TokenConnection* connection, KeyEntry entry, uint8_t* blob) {
  for (uint32_t logouts = 0;; ++logouts) {
    const TokenStatus status = ReadEntry(connection, entry, blob);
    if (status != kStatusAlreadyAuthenticated || connection->sessionOpen != 0 ||
        logouts == kLogoutRepeatLimit) {
      return status;
    }
    const TokenStatus logout = AsStatus(LogoutToken(connection));
    if (logout != kStatusSuccess) return logout;
  }
}

// The token's slot, or the first free one claimed for it (all four entries
// stale); nullptr when every slot belongs to another token.
KeyCacheSlot* ClaimSlot(uint32_t serial) {
  if (KeyCacheSlot* slot = KeyCacheSlotAt(FindKeyCacheSlot(serial))) return slot;
  KeyCacheSlot* fresh = KeyCacheSlotAt(FindKeyCacheSlot(0));
  if (fresh == nullptr) return nullptr;
  fresh->serial = serial;
  fresh->signingParametersCached = 0;
  fresh->signingPublicKeyCached = 0;
  fresh->agreementParametersCached = 0;
  fresh->agreementPublicKeyCached = 0;
  return fresh;
}

TokenStatus CachedEntry(TokenConnection* connection, KeyEntry entry, uint8_t* destination) {
  CacheLocks locks(connection);
  TokenStatus status = locks.TakeBoth();
  if (status != kStatusSuccess) return status;
  KeyCacheSlot* slot = ClaimSlot(connection->serial);
  if (slot == nullptr) return kStatusOutOfMemory;
  const EntryView view = ViewEntry(slot, entry);
  if (*view.cached == 0) {
    status = ReadEntryLoggingOut(connection, entry, view.blob);
    if (status != kStatusSuccess && status != kStatusKeyAbsent) return status;
    *view.present = status == kStatusSuccess ? 1 : 0;
    *view.cached = 1;
  }
  if (*view.present == 0) return kStatusKeyAbsent;
  if (destination != nullptr) std::memcpy(destination, view.blob, view.size);
  return kStatusSuccess;
}

// Sets the entries' flags (cached, and present unless it is kKeepPresent)
// in the token's slot, when it has one.
constexpr uint32_t kKeepPresent = 2;

TokenStatus MarkEntries(TokenConnection* connection, KeyEntry first, KeyEntry last, uint32_t cached,
                        uint32_t present) {
  CacheLocks locks(connection);
  const TokenStatus status = locks.TakeBoth();
  if (status != kStatusSuccess) return status;
  KeyCacheSlot* slot = KeyCacheSlotAt(FindKeyCacheSlot(connection->serial));
  if (slot == nullptr) return kStatusSuccess;
  for (uint32_t entry = first; entry <= last; ++entry) {
    const EntryView view = ViewEntry(slot, static_cast<KeyEntry>(entry));
    *view.cached = cached;
    if (present != kKeepPresent) *view.present = present;
  }
  return kStatusSuccess;
}

TokenStatus Invalidate(TokenConnection* connection, KeyEntry first, KeyEntry last) {
  return MarkEntries(connection, first, last, 0, kKeepPresent);
}

}  // namespace

TokenStatus CachedSigningParameters(TokenConnection* connection,
                                    uint8_t destination[kParameterBlockSize]) {
  return CachedEntry(connection, kSigningParametersEntry, destination);
}

TokenStatus CachedSigningPublicKey(TokenConnection* connection,
                                   uint8_t destination[kSigningPublicKeySize]) {
  return CachedEntry(connection, kSigningPublicKeyEntry, destination);
}

TokenStatus CachedAgreementParameters(TokenConnection* connection,
                                      uint8_t destination[kParameterBlockSize]) {
  return CachedEntry(connection, kAgreementParametersEntry, destination);
}

TokenStatus CachedAgreementPublicKey(TokenConnection* connection,
                                     uint8_t destination[kAgreementPublicKeySize]) {
  return CachedEntry(connection, kAgreementPublicKeyEntry, destination);
}

TokenStatus InvalidateSigningParameters(TokenConnection* connection) {
  return Invalidate(connection, kSigningParametersEntry, kSigningParametersEntry);
}

TokenStatus InvalidateSigningPublicKey(TokenConnection* connection) {
  return Invalidate(connection, kSigningPublicKeyEntry, kSigningPublicKeyEntry);
}

TokenStatus InvalidateAgreementParameters(TokenConnection* connection) {
  return Invalidate(connection, kAgreementParametersEntry, kAgreementParametersEntry);
}

TokenStatus InvalidateAgreementPublicKey(TokenConnection* connection) {
  return Invalidate(connection, kAgreementPublicKeyEntry, kAgreementPublicKeyEntry);
}

TokenStatus QuerySigningPublicKey(TokenConnection* connection,
                                  uint8_t destination[kSigningPublicKeySize]) {
  return CachedSigningPublicKey(connection, destination);
}

TokenStatus QueryAgreementPublicKey(TokenConnection* connection,
                                    uint8_t destination[kAgreementPublicKeySize]) {
  return CachedAgreementPublicKey(connection, destination);
}

TokenStatus RecordSigningKeyAbsent(TokenConnection* connection) {
  return MarkEntries(connection, kSigningParametersEntry, kSigningPublicKeyEntry, 1, 0);
}

TokenStatus RecordAgreementKeyAbsent(TokenConnection* connection) {
  return MarkEntries(connection, kAgreementParametersEntry, kAgreementPublicKeyEntry, 1, 0);
}

TokenStatus InvalidateSigningKey(TokenConnection* connection) {
  return Invalidate(connection, kSigningParametersEntry, kSigningPublicKeyEntry);
}

TokenStatus InvalidateAgreementKey(TokenConnection* connection) {
  return Invalidate(connection, kAgreementParametersEntry, kAgreementPublicKeyEntry);
}

TokenStatus InvalidateKeyCache(TokenConnection* connection) {
  return Invalidate(connection, kSigningParametersEntry, kAgreementPublicKeyEntry);
}
