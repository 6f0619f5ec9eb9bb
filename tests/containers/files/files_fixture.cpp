/*
 * Gives each file test a randomly named folder under the system's temporary directory, and
 * standard records to write into it. SetUp must succeed before a test body runs; TearDown checks
 * the fake host's count of rule breaks and removes the folder with all it holds. The free helpers
 * go through the standard library alone, so tests can compare what the tested code left on disk.
 */
#include "tests/containers/files/files_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "crypto/kalyna/gf_tables.h"

SBoxSet StandardSet() {
  SBoxSet set;
  std::memcpy(set.sBoxes, StandardSBoxSet, sizeof(set.sBoxes));
  return set;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code overload reports a missing file without throwing, and -1 keeps that apart from an
// empty file, which gives 0.
int64_t FileSizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutText(const std::string& path, const std::string& text) {
  PutFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void ParameterFiles::SetUp() {
  std::random_device random;
  folder_ = (std::filesystem::temp_directory_path() / ("vx-parameter-files-" + std::to_string(random()))).string();
  std::filesystem::create_directories(folder_);
  parameters_.SetCryptoLibrary(&host_);
  CSPParameters standard;
  ASSERT_EQ(standard.GetStandardCurve(1, 5, &curve_, &point_), 1);
  ASSERT_EQ(standard.GetStandardDKE(3, &table_), 1);
}

void ParameterFiles::TearDown() {
  EXPECT_EQ(host_.ruleBreaks, 0);
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::vector<std::string> ParameterFiles::FolderEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so the names are sorted to let tests compare the whole
  // list.
  std::sort(names.begin(), names.end());
  return names;
}
