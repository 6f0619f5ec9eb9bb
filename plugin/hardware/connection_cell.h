// The connection as the hardware-crypto and random-number objects see it.
//
// Those objects keep the connection their device object had when they were
// made, and outlive the device object's Close, its Release and the
// replacement of its connection. So they never hold the connection record
// itself: they share a cell with the device object, and the device object
// marks the cell dead before it closes the connection. An operation holds
// the cell for its whole run, so the connection cannot be closed under it;
// a dead cell gives no connection, and the operation answers its failure
// without an exchange.
#pragma once

#include <memory>

#include "platform/local_lock.h"

struct TokenConnection;

class ConnectionCell {
 public:
  // Throws std::bad_alloc when the cell or its lock cannot be made.
  static std::shared_ptr<ConnectionCell> Make(TokenConnection* connection);

  ~ConnectionCell();
  ConnectionCell(const ConnectionCell&) = delete;
  ConnectionCell& operator=(const ConnectionCell&) = delete;

  // Waits for the operation that holds the cell, then forgets the
  // connection; every later hold finds none. The caller then closes it.
  void MarkDead();

 private:
  friend class ConnectionHold;
  explicit ConnectionCell(TokenConnection* connection);

  LocalLock lock_;
  TokenConnection* connection_;  // nullptr once dead
};

// One operation's hold on a cell, for the operation's whole run. The cell
// may be none (an object made while its device object had no connection).
class ConnectionHold {
 public:
  explicit ConnectionHold(const std::shared_ptr<ConnectionCell>& cell);
  ~ConnectionHold();
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

  // The live connection, or nullptr when the cell is none or dead.
  TokenConnection* connection() const { return connection_; }

 private:
  ConnectionCell* cell_;
  TokenConnection* connection_;
};
