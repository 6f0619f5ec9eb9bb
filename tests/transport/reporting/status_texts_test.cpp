// The status and journal texts: every text as the tables give it, the choice
// by the low byte, and the texts for codes without one.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp1251.h"
#include "tests/common/hex.h"
#include "transport/protocol/journal_record.h"
#include "transport/reporting/status_texts.h"
#include "transport/protocol/token_status.h"

namespace {

// One expectation row, shared by the status and operation tables: the code passed in and the text
// expected back. The text is kept as UTF-8, so the tests convert the function's result before
// comparing.
struct Text {
  uint32_t code;
  const char* utf8;
};

// Rows fall into three groups: codes with a text, codes that get the common fallback, and codes
// above 255. Success maps to an empty string, not to the fallback, so 0x100, whose low byte is 0,
// is expected to be empty too.
constexpr Text kStatusTexts[] = {
    {kStatusSuccess, ""},
    {kStatusNotFound, "Елемент не знайдено"},
    {kStatusSendFailed, "Відмова відправки даних"},
    {3, "Відмова отримання даних"},
    {kStatusOutOfMemory, "Недостатньо пам'яті"},
    {5, "Відмова файлової системи"},
    {6, "Недостатньо вільного місця"},
    {7, "Файл інсує"},
    {kStatusInvalidParameter, "Невірний параметр"},
    {9, "Буфер занадто короткий"},
    {kStatusInvalidRequest, "Невірний запит"},
    {kStatusNotAuthenticated, "Автентифікація не виконана"},
    {kStatusAlreadyAuthenticated, "Автентифікація вже виконана"},
    {kStatusWrongPassword, "Невірний пароль доступу"},
    {kStatusBusy, "Пристрій занятий"},
    {25, "Невірний стан"},
    {kStatusKeyAbsent, "Відсутній ключ"},
    {kStatusKeyNotExportable, "Ключ не може бути експортований"},
    {kStatusAddressOutOfRange, "Невірна адреса"},
    {kStatusInvalidChecksum, "Невірна контрольна сума"},
    {30, "Сторінка ПЗП не є чистою"},
    {31, "Відмова очищення ПЗП"},
    {32, "Відмова запису ПЗП"},
    {33, "Відмова рівня захисту"},
    {34, "Невірні параметри ВТ"},
    {35, "Апаратна відмова"},
    {36, "Невірне використання ключа"},
    {kStatusNoMoreJournalRecords, "Записи журналу реєтрації закінчилися"},
    {kStatusCorruptedRequest, "Пошкоджено запит"},
    {43, "Низький заряд батареї"},
    {kStatusNotSupported, "Операція не підтримується"},
    // Without a text of their own.
    {10, "Невідома помилка"},
    {19, "Невідома помилка"},
    {38, "Невідома помилка"},
    {kStatusInternalFailure, "Невідома помилка"},
    {255, "Невідома помилка"},
    // The low byte chooses.
    {256 + kStatusWrongPassword, "Невірний пароль доступу"},
    {0x100, ""},
    {0xFFFFFF00 + kStatusAddressOutOfRange, "Невірна адреса"},
};

TEST(StatusTexts, EveryCodeHasItsText) {
  for (const Text& t : kStatusTexts) {
    // Names the failing code in the output; EXPECT lets the loop go on, so one run reports every
    // wrong row.
    SCOPED_TRACE(t.code);
    EXPECT_EQ(Cp1251ToUtf8(StatusText(t.code)), t.utf8);
  }
}

// Operations are chosen by the low byte as well: 0x105 gives the text of 5. Unlike status 0,
// operation 0 has no empty text but falls back to the unknown one.
constexpr Text kOperationTexts[] = {
    {1, "Зміна пароля доступу"},
    {2, "Запис ключів"},
    {3, "Генерація ключів"},
    {4, "Знищення ключів"},
    {5, "Форматування"},
    {9, "Пристрій заблоковано"},
    {0, "Невідома операція"},
    {6, "Невідома операція"},
    {0x105, "Форматування"},
};

TEST(JournalTexts, EveryOperationHasItsText) {
  for (const Text& t : kOperationTexts) {
    SCOPED_TRACE(t.code);
    EXPECT_EQ(Cp1251ToUtf8(JournalOperationText(t.code)), t.utf8);
  }
}

// The detail's meaning depends on the operation: detail 1 names a key type for operations 2 to 4
// but the initiator for 5. Pairs without a meaning give an empty string, not a fallback text.
TEST(JournalTexts, DetailsOfKeyOperationsAndFormatting) {
  struct Case {
    uint32_t operation;
    uint16_t detail;
    const char* utf8;
  };
  // The two arguments are matched differently: operation 0x102 counts as 2, while detail 0x101
  // isn't cut down to 1 and so has no text.
  const Case cases[] = {
      {2, 1, "Ключ ЕЦП (підпису)"},
      {3, 2, "Ключ ПРК (протоколу розподілу)"},
      {4, 3, "Ключ шифрування"},
      {0x102, 1, "Ключ ЕЦП (підпису)"},
      {5, 1, "Ініційовано користувачем"},
      {5, 2, "Ініційовано пристроєм"},
      {5, 3, ""},
      {1, 1, ""},
      {9, 2, ""},
      {2, 0, ""},
      {2, 4, ""},
      {2, 0x101, ""},  // the whole 16-bit detail counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << "/" << c.detail);
    EXPECT_EQ(Cp1251ToUtf8(JournalDetailText(c.operation, c.detail)), c.utf8);
  }
}

// The bytes at the interface, independent of any conversion.
TEST(StatusTexts, AreCodePage1251Bytes) {
  // The length is the text's 19 characters at one byte each, without the terminator.
  EXPECT_EQ(BytesToHex(reinterpret_cast<const uint8_t*>(StatusText(kStatusOutOfMemory)), 19),
            "cde5e4eef1f2e0f2edfcee20efe0ec27fff2b3");
  // 16 characters plus the closing 00, so this one also pins the terminator.
  EXPECT_EQ(BytesToHex(reinterpret_cast<const uint8_t*>(StatusText(kStatusCorruptedRequest)), 17),
            "cfeef8eaeee4e6e5edee20e7e0efe8f200");
  // Covers the Ukrainian letters outside the main Cyrillic range: b2, b3 and ba.
  EXPECT_EQ(BytesToHex(reinterpret_cast<const uint8_t*>(JournalDetailText(5, 2)), 21),
            "b2edb3f6b3e9eee2e0edee20eff0e8f1f2f0eebaec");
}

TEST(JournalRecordLayout, ReadsLittleEndianFields) {
  // Eight bytes: a 32-bit value, one byte each for operation and status, and a 16-bit detail. 78
  // 56 34 12 reads as 0x12345678 and 02 01 as 0x0102; swapped byte order would fail both.
  const std::vector<uint8_t> data = HexToBytes("78563412 03 17 0201");
  const JournalRecord record = ParseJournalRecord(data.data());
  EXPECT_EQ(record.recordValue, 0x12345678u);
  EXPECT_EQ(record.operation, 3);
  EXPECT_EQ(record.status, kStatusWrongPassword);
  EXPECT_EQ(record.detail, 0x0102);
}

}  // namespace
