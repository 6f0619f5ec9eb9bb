/*
 * Parses the two text files of known answers into records the tests can loop over. Both loaders go
 * through their file line by line, skip comments and keep some state between lines: the record
 * being filled in one, the key in force in the other. A file that cannot be opened fails the
 * running test and gives an empty list.
 */
#include "tests/common/test_vectors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/common/hex.h"

std::string TestVector::Get(const std::string& name) const {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

std::string TestDataPath(const std::string& fileName) {
  return std::string(VX_TEST_DATA_DIR) + "/" + fileName;
}

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<TestVector> LoadPublishedVectors(const std::string& algorithm) {
  std::vector<TestVector> all;
  std::ifstream file(TestDataPath("published-vectors.txt"));
  if (!file) {
    ADD_FAILURE() << "cannot read " << TestDataPath("published-vectors.txt");
    return all;
  }
  TestVector current;
  std::string line;
  // Empty records are not stored, so several blank lines in a row do no harm.
  auto flush = [&] {
    if (!current.fields.empty()) all.push_back(current);
    current.fields.clear();
  };
  while (std::getline(file, line)) {
    std::string text = Trim(line);
    if (text.empty()) {
      flush();
      continue;
    }
    if (text[0] == '#') continue;
    size_t colon = text.find(':');
    if (colon == std::string::npos) continue;
    // The split is at the first colon, so a value may contain more of them. A field repeated
    // within a record keeps its last value.
    current.fields[Trim(text.substr(0, colon))] = Trim(text.substr(colon + 1));
  }
  // The last record may end with the file instead of a blank line.
  flush();

  std::vector<TestVector> matching;
  for (const TestVector& vector : all) {
    if (vector.Get("algorithm") == algorithm) matching.push_back(vector);
  }
  return matching;
}

std::vector<ProtectedBlockCase> LoadProtectedBlocks() {
  std::vector<ProtectedBlockCase> cases;
  std::ifstream file(TestDataPath("protected-blocks.txt"));
  if (!file) {
    ADD_FAILURE() << "cannot read " << TestDataPath("protected-blocks.txt");
    return cases;
  }
  std::vector<uint8_t> key;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    std::string value;
    words >> value;
    if (first == "KEY") {
      key = HexToBytes(value);
    } else if (first == "plain" && !cases.empty()) {
      cases.back().plain = HexToBytes(value);
    } else if (first == "protected" && !cases.empty()) {
      cases.back().sealed = HexToBytes(value);
    } else {
      // "gost level=1 direction=2"
      ProtectedBlockCase next;
      next.suite = first;
      // The key is copied into the case, so one KEY line serves the cases after it until the next
      // KEY line.
      next.key = key;
      std::string direction;
      words >> direction;
      // For "level=1" the '=' is at 5 and the number is read from 6. Without '=' npos + 1 wraps to
      // 0 and the whole word is read; std::stoi throws if that is no number.
      next.level = std::stoi(value.substr(value.find('=') + 1));
      next.direction = std::stoi(direction.substr(direction.find('=') + 1));
      cases.push_back(next);
    }
  }
  return cases;
}
