// The part that the device and carrier objects share for their key
// containers: the media password, kept while the object is opened.
#pragma once

#include <cstddef>

constexpr size_t kMaxMediaPasswordLength = 64;

class VTokNerit1CPKI {
 public:
  VTokNerit1CPKI();
  // The stored password is wiped.
  ~VTokNerit1CPKI();
  VTokNerit1CPKI(const VTokNerit1CPKI&) = delete;
  VTokNerit1CPKI& operator=(const VTokNerit1CPKI&) = delete;

  // A password of 1 to 64 characters is stored; anything else (none, empty,
  // longer) leaves the stored password empty, all zero. Answers whether it
  // was stored.
  bool SetPassword(const char* password);
  // The stored password, empty when there is none.
  const char* StoredPassword() const { return password_; }

 private:
  char password_[kMaxMediaPasswordLength + 1];
};
