// A reader mutex held by another thread, for the tests of what the transport
// does while someone else holds a token's reader.
#pragma once

#include <memory>
#include <string>

class ReaderMutexHolder {
 public:
  // Opens the named mutex and takes it on a thread of its own; returns once
  // the take has been tried (held() tells how it went).
  explicit ReaderMutexHolder(const std::string& name);
  // Gives the mutex back, if it is still held.
  ~ReaderMutexHolder();

  ReaderMutexHolder(const ReaderMutexHolder&) = delete;
  ReaderMutexHolder& operator=(const ReaderMutexHolder&) = delete;

  bool held() const { return held_; }

  // Gives the mutex back and returns once it is free again.
  void Release();

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool held_ = false;
};

// Whether another thread can take the named mutex at once (nobody holds it).
bool ReaderMutexIsFree(const std::string& name);
