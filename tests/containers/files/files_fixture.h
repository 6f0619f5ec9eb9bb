// A folder of its own for each test, a CSPParameters with the fake host, and
// the records the file tests write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "containers/parameters/csp_parameters.h"
#include "tests/containers/files/fake_host_crypto.h"

// The 1024 bytes of the standard S-box set.
SBoxSet StandardSet();

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& path);
// Size in bytes, or -1 when there is no such file.
int64_t FileSizeOf(const std::string& path);
void PutFile(const std::string& path, const std::vector<uint8_t>& bytes);
void PutText(const std::string& path, const std::string& text);

class ParameterFiles : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path in the test's folder.
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // No file but those named is in the folder (no temporary file left).
  std::vector<std::string> FolderEntries() const;

  FakeHostCrypto host_;
  CSPParameters parameters_;
  CurveParameters curve_ = {};
  CurveBasePoint point_ = {};
  DKE table_ = {};

 private:
  std::string folder_;
};
