/*
 * Turns the text forms into records by walking a TextScanner through labels and numbers in a fixed
 * order. The scanner remembers a failed read and yields 0 from then on, so the parsers need no
 * test after each number. Both parsers zero their outputs first, which the table section relies
 * on, and share ScanDKESection for the table.
 */
#include "containers/files/text_forms.h"

#include <cstring>

#include "containers/files/text_scanner.h"

namespace {

constexpr uint32_t kLargestDegree = 32 * VX_CURVE_WORDS;

void ScanWords(TextScanner* scanner, uint32_t count, uint32_t* words) {
  for (uint32_t i = 0; i < count; ++i) words[i] = scanner->ReadHex();
}

uint32_t ScanLabelledDecimal(TextScanner* scanner) {
  scanner->SkipLabel();
  return scanner->ReadDecimal();
}

}  // namespace

// The nibbles are ORed in, so the table must be zero on entry. Two text rows share 16 bytes: the
// even row fills the low halves, the odd row the high ones. Entry 3 of row 5 has group 2 and half
// 1 and lands in the high half of packed[35].
void ScanDKESection(TextScanner* scanner, DKE* table) {
  scanner->SkipLabel();
  for (int group = 0; group < 4; ++group) {
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 16; ++i) {
        const uint32_t entry = scanner->ReadHex() & 0x0F;
        table->packed[16 * group + i] |= static_cast<uint8_t>(entry << (4 * half));
      }
    }
  }
}

void ParseDKEText(const uint8_t* text, size_t size, DKE* table) {
  std::memset(table, 0, sizeof(*table));
  TextScanner scanner(text, size);
  ScanDKESection(&scanner, table);
}

bool ParseCurveText(const uint8_t* text, size_t size, CurveParameters* curve, CurveBasePoint* point,
                    DKE* table) {
  std::memset(curve, 0, sizeof(*curve));
  std::memset(point, 0, sizeof(*point));
  std::memset(table, 0, sizeof(*table));
  TextScanner scanner(text, size);
  scanner.SkipLabel();
  const uint32_t m = ScanLabelledDecimal(&scanner);
  // This bound keeps the word count within the 19 words of b, p and n. A negative m is caught too,
  // since -1 reads as 0xFFFFFFFF.
  if (m > kLargestDegree) return false;
  // Rounds up to whole words: m = 163 gives 6 and m = 608 gives 19. Words beyond the count stay
  // zero.
  const uint32_t words = (m + 31) / 32;
  curve->m = m;
  curve->a = ScanLabelledDecimal(&scanner);
  scanner.SkipLabel();
  ScanWords(&scanner, words, curve->b);
  curve->k1 = ScanLabelledDecimal(&scanner);
  curve->k2 = ScanLabelledDecimal(&scanner);
  curve->k3 = ScanLabelledDecimal(&scanner);
  curve->cofactor = ScanLabelledDecimal(&scanner);
  scanner.SkipLabel();
  ScanWords(&scanner, words, point->p);
  scanner.SkipLabel();
  ScanWords(&scanner, words, point->n);
  ScanDKESection(&scanner, table);
  return true;
}
