/*
 * Lets a test see a named mutex as taken by another thread. A worker thread opens the mutex, takes
 * it, waits to be told and gives it back itself. The two sides meet in State, where lock guards
 * the flags, and tried, release and released are raised in that order.
 */
#include "tests/common/reader_mutex_holder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/named_mutex.h"

struct ReaderMutexHolder::State {
  std::mutex lock;
  std::condition_variable changed;
  bool tried = false;
  bool held = false;
  bool release = false;
  bool released = false;
  std::thread thread;
};

ReaderMutexHolder::ReaderMutexHolder(const std::string& name)
    : state_(std::make_unique<State>()) {
  State* state = state_.get();
  state->thread = std::thread([state, name] {
    NamedMutex* mutex = OpenNamedMutex(name.c_str());
    const bool taken = mutex != nullptr && WaitNamedMutex(mutex, 5000) <= kMutexAbandoned;
    std::unique_lock guard(state->lock);
    state->held = taken;
    state->tried = true;
    state->changed.notify_all();
    // Waiting lets go of the lock, so the constructor can read held. After 20 seconds the mutex is
    // given back even without a release.
    state->changed.wait_for(guard, std::chrono::seconds(20), [state] { return state->release; });
    if (taken) ReleaseNamedMutex(mutex);
    CloseNamedMutex(mutex);
    state->released = true;
    state->changed.notify_all();
  });
  std::unique_lock guard(state->lock);
  state->changed.wait_for(guard, std::chrono::seconds(10), [state] { return state->tried; });
  held_ = state->held;
}

ReaderMutexHolder::~ReaderMutexHolder() {
  // After an earlier Release this returns at once, because released stays true.
  Release();
  // The worker uses State through a raw pointer, so it must end before state_ is destroyed.
  state_->thread.join();
}

void ReaderMutexHolder::Release() {
  std::unique_lock guard(state_->lock);
  state_->release = true;
  state_->changed.notify_all();
  State* state = state_.get();
  state->changed.wait_for(guard, std::chrono::seconds(10), [state] { return state->released; });
}

bool ReaderMutexIsFree(const std::string& name) {
  bool free = false;
  std::thread other([&] {
    NamedMutex* mutex = OpenNamedMutex(name.c_str());
    if (mutex == nullptr) return;
    if (WaitNamedMutex(mutex, 50) <= kMutexAbandoned) {
      free = true;
      ReleaseNamedMutex(mutex);
    }
    CloseNamedMutex(mutex);
  });
  other.join();
  return free;
}
