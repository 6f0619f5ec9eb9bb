#include "containers/conversion/vtoknerit1c_pki.h"

#include <cstring>

#include "common/secure_wipe.h"

VTokNerit1CPKI::VTokNerit1CPKI() { std::memset(password_, 0, sizeof(password_)); }

VTokNerit1CPKI::~VTokNerit1CPKI() { SecureWipe(password_, sizeof(password_)); }

bool VTokNerit1CPKI::SetPassword(const char* password) {
  SecureWipe(password_, sizeof(password_));
  if (password == nullptr) return false;
  const size_t length = std::strlen(password);
  if (length == 0 || length > kMaxMediaPasswordLength) return false;
  std::memcpy(password_, password, length);
  return true;
}

int VTokNerit1CPKI::IsCompactContainer(const uint8_t*, uint32_t) { return 0; }

int VTokNerit1CPKI::CompactContainer(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }

int VTokNerit1CPKI::ExpandContainer(const uint8_t*, uint32_t, uint8_t**, uint32_t*) { return 0; }

void VTokNerit1CPKI::FreeDravonBuffer(uint8_t*) {}
