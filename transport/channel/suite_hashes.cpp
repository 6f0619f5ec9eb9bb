// The 32-byte hashes of both suites and the password chains over them.
#include "transport/channel/suite_hashes.h"

#include <cstring>

#include "common/secure_wipe.h"
#include "crypto/gost/gost28147.h"
#include "crypto/gost/gost34311.h"
#include "crypto/kupyna/kupyna.h"
#include "transport/protocol/token_status.h"

namespace {

constexpr uint32_t kHashBits = 8 * kPasswordValueSize;
// Longest piece handed to one GOST update (its length is 32-bit).
constexpr size_t kGostUpdatePiece = size_t{1} << 30;

// A context whose table is set stays usable for any number of hashes: the
// start of a hash (code 2) resets every other field, so the chain does not
// expand the table 10,001 times.
bool GostHashOnce(Gost34311Context* context, const uint8_t* data, size_t length, uint8_t out[32]) {
  if (Gost34311SetParam(context, nullptr, kGost34311ParamHash) != 1) return false;
  // An empty message is still one update: the hash defines the empty
  // password through it.
  do {
    const size_t piece = length < kGostUpdatePiece ? length : kGostUpdatePiece;
    if (Gost34311Update(data, static_cast<uint32_t>(piece), context) != 1) return false;
    data += piece;
    length -= piece;
  } while (length != 0);
  return Gost34311Final(context) == 1 && Gost34311GetParam(context, out, kGost34311ParamHash) == 1;
}

// A zeroed context with the standard table.
bool StartGostHashContext(Gost34311Context* context) {
  std::memset(context, 0, sizeof(*context));
  return Gost34311SetParam(context, DefaultDKE, kGost34311ParamDke) == 1;
}

// Setting the hash size starts a new hash in the same context.
bool KupynaHashOnce(KupynaContext* context, const void* data, size_t length, uint8_t out[32]) {
  const uint32_t hashBits = kHashBits;
  const uint64_t bits = static_cast<uint64_t>(length) * 8;
  return KupynaSetParam(context, &hashBits, kKupynaParamHashBits) == 1 &&
         KupynaUpdate(data, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                      context) == 1 &&
         KupynaFinal(context) == 1 && KupynaGetParam(context, out, kKupynaParamValue) == 1;
}

}  // namespace

TokenStatus HashGost32(const void* data, size_t length, uint8_t out[32]) {
  Gost34311Context context;
  const bool ok = StartGostHashContext(&context) &&
                  GostHashOnce(&context, static_cast<const uint8_t*>(data), length, out);
  SecureWipe(&context, sizeof(context));
  return ok ? kStatusSuccess : kStatusInternalFailure;
}

TokenStatus HashKupyna32(const void* data, size_t length, uint8_t out[32]) {
  KupynaContext* context = KupynaNew();
  if (context == nullptr) return kStatusOutOfMemory;
  const bool ok = KupynaHashOnce(context, data, length, out);
  KupynaFree(context);
  return ok ? kStatusSuccess : kStatusInternalFailure;
}

void PasswordHashChainGost(const char* password, uint8_t value[kPasswordValueSize], uint8_t* key) {
  Gost34311Context context;
  StartGostHashContext(&context);
  GostHashOnce(&context, reinterpret_cast<const uint8_t*>(password), std::strlen(password), value);
  for (uint32_t i = 1; i < kPasswordChainLength; ++i) {
    GostHashOnce(&context, value, kPasswordValueSize, value);
  }
  if (key != nullptr) GostHashOnce(&context, value, kPasswordValueSize, key);
  SecureWipe(&context, sizeof(context));
}

TokenStatus PasswordHashChainKupyna(const char* password, uint8_t value[kPasswordValueSize],
                                    uint8_t* key) {
  KupynaContext* context = KupynaNew();
  bool ok = context != nullptr && KupynaHashOnce(context, password, std::strlen(password), value);
  for (uint32_t i = 1; ok && i < kPasswordChainLength; ++i) {
    ok = KupynaHashOnce(context, value, kPasswordValueSize, value);
  }
  if (ok && key != nullptr) ok = KupynaHashOnce(context, value, kPasswordValueSize, key);
  KupynaFree(context);
  if (ok) return kStatusSuccess;
  SecureWipe(value, kPasswordValueSize);
  if (key != nullptr) SecureWipe(key, kPasswordValueSize);
  return context == nullptr ? kStatusOutOfMemory : kStatusInternalFailure;
}
