// The locks of the shared caches, taken in lock order (the reader mutex,
// then the global mutex) and released, in reverse, when the holder goes.
// The named mutexes are recursive for their owning thread: an operation that
// holds them may call another that takes them again.
#pragma once

#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

class CacheLocks {
 public:
  explicit CacheLocks(TokenConnection* connection) : connection_(connection) {}
  ~CacheLocks();
  CacheLocks(const CacheLocks&) = delete;
  CacheLocks& operator=(const CacheLocks&) = delete;

  // The reader mutex alone: 0, or 24.
  TokenStatus TakeReader();
  // The reader mutex, the shared blocks, the global mutex: 100 for a
  // connection without serial number; 24 the reader mutex; 100 no shared
  // blocks; 24 the global mutex.
  TokenStatus TakeBoth();
  // The shared blocks and the global mutex alone: 100 no serial number or no
  // shared blocks; 24 the global mutex.
  TokenStatus TakeGlobal();
  // Gives the global mutex back early (before calls that take the reader
  // mutex, which must not wait while the global one is held).
  void ReleaseGlobal();

 private:
  TokenConnection* connection_;
  bool reader_ = false;
  bool global_ = false;
};
