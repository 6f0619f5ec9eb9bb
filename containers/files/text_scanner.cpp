/*
 * Walks once over a byte range in memory, without copying it or needing a terminating zero. Every
 * public read goes through SkipBlanks, which refuses to move once failed_ is set, so one bad
 * number or an early end silences the rest of the parse. Numbers stop at the first character that
 * is not a digit and leave it for the next call.
 */
#include "containers/files/text_scanner.h"

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// After true, next_ points at a non-blank character, so callers may read it without a further end
// test.
bool TextScanner::SkipBlanks() {
  if (failed_) return false;
  while (next_ != end_ && IsBlank(*next_)) ++next_;
  if (next_ == end_) failed_ = true;
  return !failed_;
}

uint32_t TextScanner::Fail() {
  failed_ = true;
  return 0;
}

void TextScanner::SkipLabel() {
  if (!SkipBlanks()) return;
  while (next_ != end_ && !IsBlank(*next_)) ++next_;
}

uint32_t TextScanner::ReadDecimal() {
  if (!SkipBlanks()) return 0;
  const bool negative = *next_ == '-';
  if (*next_ == '-' || *next_ == '+') ++next_;
  // The negative range reaches one further, to 2147483648. Testing after each digit keeps value
  // far below 64-bit overflow, however long the digit run is.
  const uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  uint64_t value = 0;
  const uint8_t* first = next_;
  for (; next_ != end_ && *next_ >= '0' && *next_ <= '9'; ++next_) {
    value = value * 10 + static_cast<uint64_t>(*next_ - '0');
    if (value > limit) return Fail();
  }
  if (next_ == first) return Fail();
  // The negation wraps modulo 2^64 and the cast keeps the low 32 bits: "-5" gives 0xFFFFFFFB.
  return static_cast<uint32_t>(negative ? 0 - value : value);
}

uint32_t TextScanner::ReadHex() {
  if (!SkipBlanks()) return 0;
  // The prefix is skipped only when a hex digit follows it. Otherwise the "0" is read as the
  // number and the "x" stays for the next call.
  if (end_ - next_ >= 3 && next_[0] == '0' && (next_[1] == 'x' || next_[1] == 'X') && HexDigit(next_[2]) >= 0) {
    next_ += 2;
  }
  uint64_t value = 0;
  const uint8_t* first = next_;
  for (int digit; next_ != end_ && (digit = HexDigit(*next_)) >= 0; ++next_) {
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return Fail();
  }
  if (next_ == first) return Fail();
  return static_cast<uint32_t>(value);
}
