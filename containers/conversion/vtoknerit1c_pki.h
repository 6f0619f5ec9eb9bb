// The part that the device and carrier objects share for their key
// containers: the media password, kept while the object is opened.
#pragma once

#include <cstddef>
#include <cstdint>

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

  // The container's two forms: compact (as the token's 3,068-byte area
  // holds it) and full (as the host writes it). Until the conversion
  // through the sibling library is here, nothing is compact and nothing
  // converts: each answers 0.
  int IsCompactContainer(const uint8_t* data, uint32_t size);
  int CompactContainer(const uint8_t* data, uint32_t size, uint8_t** compact, uint32_t* compactSize);
  int ExpandContainer(const uint8_t* data, uint32_t size, uint8_t** full, uint32_t* fullSize);
  // Gives back bytes that a conversion handed out; nullptr does nothing.
  void FreeDravonBuffer(uint8_t* bytes);

 private:
  char password_[kMaxMediaPasswordLength + 1];
};
