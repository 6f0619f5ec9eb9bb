// Clock, files, the event log and dynamic libraries.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cp1251.h"
#include "platform/dynamic_library.h"
#include "platform/event_log.h"
#include "platform/files.h"

namespace {

TEST(Clock, WallClockAgreesWithTheLibraryAndMonotonicClockAdvances) {
  const auto library = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const uint64_t ours = SecondsSince1970();
  EXPECT_LE(static_cast<uint64_t>(library), ours + 1);
  EXPECT_GE(static_cast<uint64_t>(library) + 5, ours);

  const uint64_t before = MonotonicMilliseconds();
  SleepMilliseconds(40);
  const uint64_t after = MonotonicMilliseconds();
  // A coarse tick may round the start up by one period (16 ms on Windows).
  EXPECT_GE(after - before, 40u - 16u);
}

// "ЦВТ В.тирк Неріт-1К", the event source of the plug-in, in code page 1251.
constexpr char kSourceName[] = "\xD6\xC2\xD2 \xC2.\xF2\xE8\xF0\xEA \xCD\xE5\xF0\xB3\xF2-1\xCA";

TEST(Cp1251, ConvertsTheWholePageToUtf8) {
  struct Case {
    const char* cp1251;
    const char* utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"Application 0x7F\x7F", "Application 0x7F\x7F"},
      {kSourceName, reinterpret_cast<const char*>(u8"ЦВТ В.тирк Неріт-1К")},
      {"\xA5\xB4\xAA\xBA\xAF\xBF\xB2\xB3", reinterpret_cast<const char*>(u8"ҐґЄєЇїІі")},
      {"\xC0\xDF\xE0\xFF\xA8\xB8", reinterpret_cast<const char*>(u8"АЯаяЁё")},
      {"\x80\x88\x96\x97\xB9\xA0", reinterpret_cast<const char*>(u8"Ђ€–—№\u00A0")},
      {"\x98", "\xC2\x98"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8) << c.utf8;
  EXPECT_EQ(Cp1251ToUtf8(nullptr), "");
}

std::string TemporaryFolder() {
  std::string folder = std::filesystem::temp_directory_path().string();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

TEST(Files, WritesReadsSizesAndDeletesAFileWithACyrillicName) {
  std::random_device random;
  const std::string unique = std::to_string(random());
  // "Параметри" in code page 1251.
  const std::string path = TemporaryFolder() + "\xCF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE8-" + unique + ".bin";
  const std::filesystem::path asTheSystemSees(
      std::u8string(reinterpret_cast<const char8_t*>(Cp1251ToUtf8(path.c_str()).c_str())));

  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  PlatformFile* out = OpenPlatformFile(path.c_str(), kFileCreateForWriting);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(WritePlatformFile(out, data.data(), static_cast<uint32_t>(data.size())));
  ClosePlatformFile(out);
  EXPECT_TRUE(std::filesystem::exists(asTheSystemSees));

  PlatformFile* in = OpenPlatformFile(path.c_str(), kFileOpenForReading);
  ASSERT_NE(in, nullptr);
  uint64_t size = 0;
  EXPECT_TRUE(PlatformFileSize(in, &size));
  EXPECT_EQ(size, data.size());
  std::vector<uint8_t> back;
  uint8_t chunk[1024];
  uint32_t got = 0;
  while (ReadPlatformFile(in, chunk, sizeof(chunk), &got) && got > 0) back.insert(back.end(), chunk, chunk + got);
  EXPECT_EQ(back, data);
  ClosePlatformFile(in);

  // Writing again starts the file from nothing.
  out = OpenPlatformFile(path.c_str(), kFileCreateForWriting);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(WritePlatformFile(out, "ab", 2));
  EXPECT_TRUE(PlatformFileSize(out, &size));
  EXPECT_EQ(size, 2u);
  ClosePlatformFile(out);

  EXPECT_TRUE(DeletePlatformFile(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(asTheSystemSees));
  EXPECT_EQ(OpenPlatformFile(path.c_str(), kFileOpenForReading), nullptr);
  EXPECT_FALSE(DeletePlatformFile(path.c_str()));
  EXPECT_EQ(OpenPlatformFile(nullptr, kFileOpenForReading), nullptr);
  EXPECT_EQ(OpenPlatformFile("", kFileCreateForWriting), nullptr);
}

TEST(EventLog, WritesEntriesOfEveryTypeUnderAnOpenSource) {
  EXPECT_EQ(OpenEventLogSource(nullptr), nullptr);
  EXPECT_EQ(OpenEventLogSource(""), nullptr);
  for (const char* name : {kSourceName, "Application"}) {
    EventLogSource* source = OpenEventLogSource(name);
    ASSERT_NE(source, nullptr) << name;
    EXPECT_TRUE(ReportEventLogEntry(source, kEventLogError, 0xC0000302u, "\xCF\xEE\xEC\xE8\xEB\xEA\xE0 test\r"));
    EXPECT_TRUE(ReportEventLogEntry(source, kEventLogWarning, 0x80000303u, "warning test"));
    EXPECT_TRUE(ReportEventLogEntry(source, kEventLogInformation, 0x40000301u, "information test"));
    EXPECT_FALSE(ReportEventLogEntry(source, kEventLogError, 1, nullptr));
    CloseEventLogSource(source);
  }
  EXPECT_FALSE(ReportEventLogEntry(nullptr, kEventLogError, 1, "no source"));
  CloseEventLogSource(nullptr);
}

TEST(DynamicLibrary, LoadsFindsCallsAndUnloads) {
  EXPECT_EQ(LoadDynamicLibrary(nullptr), nullptr);
  EXPECT_EQ(LoadDynamicLibrary(""), nullptr);
  EXPECT_EQ(LoadDynamicLibrary("vx-no-such-library.dll"), nullptr);

  DynamicLibrary* library = LoadDynamicLibrary(VX_PLATFORM_TEST_MODULE);
  ASSERT_NE(library, nullptr) << VX_PLATFORM_TEST_MODULE;
  EXPECT_EQ(FindDynamicSymbol(library, "NoSuchSymbol"), nullptr);
  EXPECT_EQ(FindDynamicSymbol(library, nullptr), nullptr);
  EXPECT_EQ(FindDynamicSymbol(nullptr, "PlatformTestModuleTwice"), nullptr);
  using Twice = int (*)(int);
  auto twice = reinterpret_cast<Twice>(FindDynamicSymbol(library, "PlatformTestModuleTwice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  UnloadDynamicLibrary(library);
  UnloadDynamicLibrary(nullptr);
}

}  // namespace
