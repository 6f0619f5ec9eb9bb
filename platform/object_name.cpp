/*
 * Builds one file name per object from user id, kind and escaped name; a form over the limit is
 * cut and closed with a hash. Separately, two process-wide flags let tests make global names fail,
 * each query joining its flag with the prefix check.
 */
#include "platform/object_name.h"

#include <atomic>
#include <cstring>

#include "platform/shared_section.h"

namespace {

std::atomic<bool> gGlobalNamesFail{false};
std::atomic<bool> gGlobalViewsFail{false};

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Room for "vtn.<uid>.<kind>." ahead of the name and "~<16 hex>" behind it.
constexpr size_t kPrefixRoom = 18;
constexpr size_t kHashRoom = 17;
// 200 - 18 - 17 = 165. A ten-digit uid makes the prefix 17 characters, so shortened names still
// fit.
constexpr size_t kMaxNameForm = kMaxObjectFileName - kPrefixRoom - kHashRoom;

// Underscore must be escaped: a literal "_5C" would otherwise equal an escaped backslash. Tilde is
// escaped too, so an uncut form never contains the hash mark.
bool KeptAsIs(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

uint64_t NameHash(const char* name) {
  uint64_t hash = 0xCBF29CE484222325ull;  // 64-bit FNV-1a
  for (const char* p = name; *p != '\0'; ++p) {
    hash ^= static_cast<uint8_t>(*p);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

std::string ObjectFileName(uint32_t uid, NamedObjectKind kind, const char* name) {
  std::string form;
  for (const char* p = name; *p != '\0'; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (KeptAsIs(c)) {
      form.push_back(static_cast<char>(c));
    } else {
      form.push_back('_');
      form.push_back(kHexDigits[c >> 4]);
      form.push_back(kHexDigits[c & 15]);
    }
  }
  if (form.size() > kMaxNameForm) {
    // The cut may split an escape; the hash covers the original bytes, so names differing only
    // past the cut still get different input.
    form.resize(kMaxNameForm);
    form.push_back('~');
    const uint64_t hash = NameHash(name);
    for (int shift = 60; shift >= 0; shift -= 4) form.push_back(kHexDigits[(hash >> shift) & 15]);
  }
  return "vtn." + std::to_string(uid) + "." + static_cast<char>(kind) + "." + form;
}

// The match is case-sensitive and includes the backslash; null answers false.
bool IsGlobalObjectName(const char* name) {
  return name != nullptr && std::strncmp(name, "Global\\", 7) == 0;
}

bool ObjectNameRefusedForTesting(const char* name) {
  return gGlobalNamesFail.load(std::memory_order_relaxed) && IsGlobalObjectName(name);
}

void SetGlobalNamesFailForTesting(bool fail) { gGlobalNamesFail.store(fail, std::memory_order_relaxed); }

bool ObjectViewRefusedForTesting(const char* name) {
  return gGlobalViewsFail.load(std::memory_order_relaxed) && IsGlobalObjectName(name);
}

void SetGlobalViewsFailForTesting(bool fail) { gGlobalViewsFail.store(fail, std::memory_order_relaxed); }
