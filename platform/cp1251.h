// Code page 1251 text as UTF-8, for the systems whose interfaces take UTF-8.
#pragma once

#include <string>

// The UTF-8 form of a NUL-terminated code page 1251 string. The one byte that
// code page 1251 leaves unassigned (0x98) becomes U+0098, as on Windows.
std::string Cp1251ToUtf8(const char* text);
