// The sibling-library stand-in loaded for the conversion tests, its
// interface published as the plug-in's entry does, and its test exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/sibling/dravon_interface.h"
#include "tools/dravon-stub/dravon_stub.h"

struct DynamicLibrary;

class StubLibrary {
 public:
  StubLibrary();
  ~StubLibrary();
  StubLibrary(const StubLibrary&) = delete;
  StubLibrary& operator=(const StubLibrary&) = delete;

  bool ready() const { return library_ != nullptr; }
  DravonInterface* library() const { return library_; }
  DravonStubStatus Status() const;
  void Reset(uint32_t failAt = 0) const { reset_(failAt); }
  void Misbehave(uint32_t flags) const { misbehave_(flags); }
  std::string CallLog() const;
  // The content as text, or "" when the bytes or the password fail.
  std::string Describe(const std::vector<uint8_t>& bytes, const char* password) const;
  // Turns the published interface off and on again.
  void Withdraw() const;
  void Publish() const;

 private:
  DynamicLibrary* module_ = nullptr;
  DravonInterface* library_ = nullptr;
  DravonStubStatusFunction status_ = nullptr;
  DravonStubResetFunction reset_ = nullptr;
  DravonStubCallLogFunction log_ = nullptr;
  DravonStubMisbehaveFunction misbehave_ = nullptr;
  DravonStubDescribeFunction describe_ = nullptr;
};
