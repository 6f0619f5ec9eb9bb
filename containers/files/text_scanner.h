// Reads the parameter text forms: tokens separated by white space (blanks,
// tabs, line ends of either kind), numbers as the standard formatted input
// reads them. As with a stream, the first number that cannot be read stops
// the scanner: that read and every later one yield 0.
#pragma once

#include <cstddef>
#include <cstdint>

class TextScanner {
 public:
  TextScanner(const uint8_t* text, size_t size) : next_(text), end_(text + size) {}

  // Skips one label: any run of non-blank characters, of any length.
  void SkipLabel();
  // An optionally signed decimal int, as its 32-bit two's complement.
  uint32_t ReadDecimal();
  // An unsigned hexadecimal number of at most 32 bits, "0x" prefix allowed.
  uint32_t ReadHex();

  bool failed() const { return failed_; }

 private:
  // Skips white space; false (and failed) at the end of the text.
  bool SkipBlanks();
  uint32_t Fail();

  const uint8_t* next_;
  const uint8_t* end_;
  bool failed_ = false;
};
