#include "plugin/hardware/connection_cell.h"

#include <new>

std::shared_ptr<ConnectionCell> ConnectionCell::Make(TokenConnection* connection) {
  std::shared_ptr<ConnectionCell> cell(new ConnectionCell(connection));
  return cell;
}

ConnectionCell::ConnectionCell(TokenConnection* connection) : lock_{}, connection_(connection) {
  if (!InitLocalLock(&lock_)) throw std::bad_alloc();
}

ConnectionCell::~ConnectionCell() { DestroyLocalLock(&lock_); }

void ConnectionCell::MarkDead() {
  LocalLockHolder holder(&lock_);
  connection_ = nullptr;
}

ConnectionHold::ConnectionHold(const std::shared_ptr<ConnectionCell>& cell)
    : cell_(cell.get()), connection_(nullptr) {
  if (cell_ == nullptr) return;
  EnterLocalLock(&cell_->lock_);
  connection_ = cell_->connection_;
}

ConnectionHold::~ConnectionHold() {
  if (cell_ != nullptr) LeaveLocalLock(&cell_->lock_);
}
