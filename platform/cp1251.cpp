/*
 * Converts a code page 1251 string to UTF-8 one byte at a time: each byte becomes a 16-bit code
 * point, which is then appended as UTF-8 to the result.
 */
#include "platform/cp1251.h"

#include <cstdint>

namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The last quarter needs no table because it is contiguous: 0xE2 gives 0x0410 + 0x22 = U+0432.
uint16_t CodePoint(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kUpperHalf[byte - 0x80];
  return static_cast<uint16_t>(0x0410 + (byte - 0xC0));
}

// Every code point of the page lies below U+10000: one to three bytes.
void AppendUtf8(std::string* out, uint16_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+0432 splits into 0x10 and 0x32, giving the bytes D0 B2.
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // U+2116 splits into 2, 4 and 0x16, giving E2 84 96.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string Cp1251ToUtf8(const char* text) {
  std::string out;
  // Null gives the same empty result as an empty text.
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0'; ++p) AppendUtf8(&out, CodePoint(static_cast<uint8_t>(*p)));
  return out;
}
