// Shared by the plug-in entry tests: the library entry run once per test
// program, the stand-in's settings, and its call counts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tools/dravon-stub/dravon_stub.h"

struct DynamicLibrary;

// The stand-ins' file names as the tests load them: their bare names,
// except in sanitizer builds, whose runtime intercepts the library loader so
// that the search no longer starts from the test program: full paths there.
const char* StubFileName();
const char* StubWithoutInterfaceFileName();
// Points the plug-in's loader at the stand-in (or at fileName).
void UseStub(const char* fileName = StubFileName());

// Sets (or, with nullptr, removes) one setting of the sibling-library
// stand-in in the process environment.
void SetStubSetting(const char* name, const char* value);
// Removes every setting of the stand-in.
void ClearStubSettings();

struct StubCounts {
  uint32_t value[kDravonStubCountersSize];
  uint32_t operator[](DravonStubCounter counter) const { return value[counter]; }
};

// Keeps the stand-in loaded for the test's own use, so that its counts run
// on while the plug-in loads and unloads it.
class StubHold {
 public:
  StubHold();
  ~StubHold();
  StubHold(const StubHold&) = delete;
  StubHold& operator=(const StubHold&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // The calls counted since the stand-in was first loaded.
  StubCounts Counts() const;

 private:
  DynamicLibrary* module_;
};

// A test with the stand-in in place, its settings cleared before and after.
class StubTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  StubHold stub_;
};
