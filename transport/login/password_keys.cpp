#include "transport/login/password_keys.h"

bool PasswordFits(const char* password, size_t* length) {
  if (password == nullptr) return false;
  // Nothing past the terminator is read, however short the password.
  size_t n = 0;
  while (n <= kMaxPasswordLength && password[n] != '\0') ++n;
  if (n > kMaxPasswordLength) return false;
  *length = n;
  return true;
}
