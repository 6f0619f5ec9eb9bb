// Reader of tests/data/published-vectors.txt: records of "field: value" lines
// separated by blank lines; lines starting with '#' are comments.
#pragma once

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

// Path of a file in the tests' data folder.
std::string TestDataPath(const std::string& fileName);
