// Readers of the tests' known answers: tests/data/published-vectors.txt
// (records of "field: value" lines separated by blank lines) and
// tests/data/protected-blocks.txt (see its header); in both, lines starting
// with '#' are comments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TestVector {
  std::map<std::string, std::string> fields;

  // The field's text, or an empty string when the record has no such field.
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const { return fields.count(name) != 0; }
};

// Every record of the published-vector file whose "algorithm" field equals algorithm.
// Fails the calling test (and returns nothing) when the file cannot be read.
std::vector<TestVector> LoadPublishedVectors(const std::string& algorithm);

// One case of protected-blocks.txt: a block before and after protection
// under key, at the level and direction bytes it carries.
struct ProtectedBlockCase {
  std::string suite;  // "gost" or "dstu"
  int level = 0;
  int direction = 0;
  std::vector<uint8_t> key;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> sealed;  // "protected" in the file
};

// Every case of the file, each with the key that precedes it. Fails the
// calling test (and returns nothing) when the file cannot be read.
std::vector<ProtectedBlockCase> LoadProtectedBlocks();

// Path of a file in the tests' data folder.
std::string TestDataPath(const std::string& fileName);
