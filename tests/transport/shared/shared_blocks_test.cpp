#include "transport/link/device_lock.h"
#include "transport/link/slot_registration.h"
#include "transport/shared/shared_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_section.h"
#include "transport/link/token_connection.h"
#include "transport/protocol/token_status.h"

#ifndef _WIN32
#include <filesystem>

#include "platform/posix/object_file.h"
#include "tests/transport/shared/peer_process.h"
#endif

namespace {

using ConnectionPtr = std::unique_ptr<TokenConnection>;

// A wait that cannot hang the test program.
template <typename T>
T WaitOrAbort(std::future<T>& future) {
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "a thread of the test did not finish\n");
    std::_Exit(3);
  }
  return future.get();
}

class SharedBlocksTest : public ::testing::Test {
 protected:
  // Each test names its objects after itself and the build it belongs to, so
  // that it shares them with nobody but its own peers (not with the same test
  // of another build that runs at the same time).
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".t%08x.%08x", NameHash(info->name()),
                  NameHash(VX_SHARED_BLOCKS_TEST_BUILD));
    suffix_ = suffix;
    SetSharedObjectNameSuffixForTesting(suffix);
    SetNamedMutexWaitForTesting(5000);
  }

  void TearDown() override {
    ReleaseTransportObjects();
    for (NamedMutex* mutex : reader_mutexes_) CloseNamedMutex(mutex);
    SetGlobalNamesFailForTesting(false);
    SetGlobalViewsFailForTesting(false);
    SetNamedMutexWaitForTesting(kNamedMutexWaitMs);
    SetSharedObjectNameSuffixForTesting("");
  }

  static uint32_t NameHash(const char* name) {
    uint32_t h = 0x811C9DC5u;
    for (const char* p = name; *p != '\0'; ++p) h = (h * 0x01000193u) ^ static_cast<uint8_t>(*p);
    return h;
  }

  ConnectionPtr Connection(uint32_t serial, bool with_reader_mutex = false) {
    ConnectionPtr connection = std::make_unique<TokenConnection>();
    connection->serial = serial;
    if (with_reader_mutex) {
      const std::string name = std::string(kReaderMutexPrefix) + " " + std::to_string(serial) + suffix_;
      connection->readerMutex = CreateReaderMutex(name.c_str());
      reader_mutexes_.push_back(connection->readerMutex);
    }
    return connection;
  }

  struct SlotState {
    uint32_t index;
    uint32_t openConnections;
  };

  // Where serial's session slot is and its connection count (index 128 when
  // there is none).
  static SlotState Slot(uint32_t serial) {
    SlotState state = {kSharedSlotCount, 0};
    if (LockSharedBlocks() != kStatusSuccess) return state;
    state.index = FindSessionSlot(serial);
    if (const SessionSlot* slot = SessionSlotAt(state.index)) state.openConnections = slot->openConnections;
    UnlockSharedBlocks();
    return state;
  }

  std::string BlockName(const char* scope, const char* name) const { return scope + std::string(name) + suffix_; }

  std::string suffix_;
  std::vector<NamedMutex*> reader_mutexes_;
};

TEST_F(SharedBlocksTest, FreshBlocksHaveEveryTokenSlotFree) {
  EXPECT_EQ(FindSessionSlot(0), kSharedSlotCount);  // not mapped yet
  ASSERT_TRUE(EnsureSharedMemory());
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  EXPECT_EQ(FindSessionSlot(0), 0u);
  EXPECT_EQ(FindKeyCacheSlot(0), 0u);
  EXPECT_EQ(FindSessionSlot(123456), kSharedSlotCount);
  EXPECT_EQ(FindKeyCacheSlot(123456), kSharedSlotCount);
  EXPECT_EQ(SessionSlotAt(kSharedSlotCount), nullptr);
  // Both blocks are mapped whole.
  ASSERT_NE(SessionSlotAt(127), nullptr);
  ASSERT_NE(KeyCacheSlotAt(127), nullptr);
  EXPECT_EQ(SessionSlotAt(127)->openConnections, 0u);
  EXPECT_EQ(KeyCacheSlotAt(127)->agreementPublicKeyCached, 0u);
  UnlockSharedBlocks();
}

TEST_F(SharedBlocksTest, AttachAndDetachCountConnectionsInTheTokensSlot) {
  const uint32_t a = 100001;
  const uint32_t b = 100002;
  struct Step {
    bool attach;
    uint32_t serial;
    uint32_t index;
    uint32_t openConnections;
  };
  const Step steps[] = {
      {true, a, 0, 1},  {true, a, 0, 2},  {true, b, 1, 1},
      {false, a, 0, 1}, {false, a, 0, 0},  // the slot keeps its serial at 0
      {true, a, 0, 1},  {false, b, 1, 0},
      {false, b, 1, 0},  // a count at 0 stays there: it never wraps
  };
  ConnectionPtr connections[] = {Connection(a), Connection(b)};
  for (const Step& step : steps) {
    TokenConnection* connection = connections[step.serial == a ? 0 : 1].get();
    ASSERT_EQ(step.attach ? RegisterOpen(connection) : UnregisterOpen(connection), kStatusSuccess);
    const SlotState state = Slot(step.serial);
    EXPECT_EQ(state.index, step.index) << step.serial;
    EXPECT_EQ(state.openConnections, step.openConnections) << step.serial;
  }
}

TEST_F(SharedBlocksTest, ClaimingASlotResetsItsCountsAndKeepsItsData) {
  ASSERT_TRUE(EnsureSharedMemory());
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  SessionSlot* slot = SessionSlotAt(0);
  ASSERT_NE(slot, nullptr);
  slot->sessionUsers = 7;
  slot->publicLoaded = 1;
  slot->privateLoaded = 1;
  slot->openConnections = 9;
  std::memset(slot->wrappedSessionKey, 0xAB, sizeof slot->wrappedSessionKey);
  std::memset(slot->privateAreaCache, 0x5C, sizeof slot->privateAreaCache);
  UnlockSharedBlocks();

  ConnectionPtr connection = Connection(424242);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  EXPECT_EQ(slot->serial, 424242u);
  EXPECT_EQ(slot->openConnections, 1u);
  EXPECT_EQ(slot->sessionUsers, 0u);
  EXPECT_EQ(slot->publicLoaded, 0u);
  EXPECT_EQ(slot->privateLoaded, 0u);
  EXPECT_EQ(slot->wrappedSessionKey[31], 0xAB);
  EXPECT_EQ(slot->privateAreaCache[3071], 0x5C);
  UnlockSharedBlocks();
}

#ifndef _WIN32
// Another process of the user cuts a block's file short. Touching a slot
// past the new end would raise SIGBUS; the blocks count as not mapped until
// the file holds every byte again.
TEST_F(SharedBlocksTest, ABlockCutShortIsRefusedInsteadOfTouched) {
  ConnectionPtr connection = Connection(515151);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  for (const char* block : {kSessionBlockName, kKeyCacheBlockName}) {
    SCOPED_TRACE(block);
    const std::string path = ObjectFilePath(kNamedSectionObject, BlockName("Global\\", block).c_str());
    const uintmax_t size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);  // the later slots are gone

    EXPECT_EQ(RegisterOpen(connection.get()), kStatusInternalFailure);
    EXPECT_EQ(UnregisterOpen(connection.get()), kStatusInternalFailure);
    ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
    // Looking for an unknown token reads every slot's serial.
    EXPECT_EQ(FindSessionSlot(999999), kSharedSlotCount);
    EXPECT_EQ(FindKeyCacheSlot(999999), kSharedSlotCount);
    EXPECT_EQ(SessionSlotAt(127), nullptr);
    EXPECT_EQ(KeyCacheSlotAt(127), nullptr);
    UnlockSharedBlocks();

    std::filesystem::resize_file(path, size);
    EXPECT_EQ(Slot(515151).openConnections, 1u);
  }
}
#endif

TEST_F(SharedBlocksTest, RefusesConnectionsItCannotCount) {
  ConnectionPtr none = Connection(0);
  ConnectionPtr known = Connection(777777);
  ConnectionPtr unknown = Connection(888888);
  EXPECT_EQ(UnregisterOpen(known.get()), kStatusInternalFailure);  // no shared blocks yet
  EXPECT_EQ(RegisterOpen(none.get()), kStatusInternalFailure);
  EXPECT_EQ(RegisterOpen(nullptr), kStatusInternalFailure);
  ASSERT_EQ(RegisterOpen(known.get()), kStatusSuccess);
  EXPECT_EQ(UnregisterOpen(none.get()), kStatusInternalFailure);
  EXPECT_EQ(UnregisterOpen(unknown.get()), kStatusInternalFailure);
  EXPECT_EQ(Slot(888888).index, kSharedSlotCount);  // nothing claimed
  EXPECT_EQ(Slot(777777).openConnections, 1u);
  EXPECT_EQ(Slot(0).index, 1u);
}

TEST_F(SharedBlocksTest, WaitsThatTimeOutAnswerBusy) {
  SetNamedMutexWaitForTesting(100);
  ConnectionPtr connection = Connection(515151, true);
  ASSERT_NE(connection->readerMutex, nullptr);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);

  std::promise<void> held_promise;
  std::promise<void> done_promise;
  std::future<void> held = held_promise.get_future();
  std::shared_future<void> done = done_promise.get_future().share();
  std::future<bool> holder = std::async(std::launch::async, [&] {
    const bool taken = LockSharedBlocks() == kStatusSuccess && LockDevice(connection.get()) == kStatusSuccess;
    held_promise.set_value();
    const bool released = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    UnlockDevice(connection.get());
    UnlockSharedBlocks();
    return taken && released;
  });
  ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);

  EXPECT_EQ(RegisterOpen(connection.get()), kStatusBusy);
  EXPECT_EQ(UnregisterOpen(connection.get()), kStatusBusy);
  EXPECT_EQ(LockSharedBlocks(), kStatusBusy);
  EXPECT_EQ(LockDevice(connection.get()), kStatusBusy);
  done_promise.set_value();
  EXPECT_TRUE(WaitOrAbort(holder));

  EXPECT_EQ(Slot(515151).openConnections, 1u);  // the refused calls changed nothing
  EXPECT_EQ(LockDevice(connection.get()), kStatusSuccess);
  EXPECT_EQ(UnlockDevice(connection.get()), kStatusSuccess);
  ConnectionPtr without_mutex = Connection(515152);
  EXPECT_EQ(LockDevice(without_mutex.get()), kStatusBusy);
}

TEST_F(SharedBlocksTest, LocalNamesServeWhenGlobalBlocksCannotBeMade) {
  ASSERT_TRUE(EnsureGlobalMutex());  // the mutex has no fallback
  SetGlobalNamesFailForTesting(true);
  ConnectionPtr connection = Connection(616161);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  ASSERT_EQ(LockSharedBlocks(), kStatusSuccess);
  KeyCacheSlot* keys = KeyCacheSlotAt(0);
  ASSERT_NE(keys, nullptr);
  keys->serial = 616161;
  UnlockSharedBlocks();
  SetGlobalNamesFailForTesting(false);

  struct Case {
    const char* scope;
    uint32_t expected;
  };
  for (const Case& c : {Case{"Local\\", 616161u}, Case{"Global\\", 0u}}) {
    SharedSection* session = OpenSharedSection(BlockName(c.scope, kSessionBlockName).c_str(), kSessionBlockSize);
    SharedSection* key_cache = OpenSharedSection(BlockName(c.scope, kKeyCacheBlockName).c_str(), kKeyCacheBlockSize);
    ASSERT_NE(session, nullptr) << c.scope;
    ASSERT_NE(key_cache, nullptr) << c.scope;
    EXPECT_EQ(static_cast<SessionSlot*>(SharedSectionView(session))[0].serial, c.expected) << c.scope;
    EXPECT_EQ(static_cast<KeyCacheSlot*>(SharedSectionView(key_cache))[0].serial, c.expected) << c.scope;
    CloseSharedSection(session);
    CloseSharedSection(key_cache);
  }
}

// Another process holds the "Global\" blocks, and this one has no room to
// map them. Falling back to "Local\" would give it a session table of its
// own: nothing is mapped instead, and once the views fit it joins the
// others' blocks.
TEST_F(SharedBlocksTest, GlobalBlocksThatCannotBeMappedHereAreNotReplacedByLocalOnes) {
  ASSERT_TRUE(EnsureGlobalMutex());
  SharedSection* session = OpenSharedSection(BlockName("Global\\", kSessionBlockName).c_str(), kSessionBlockSize);
  SharedSection* key_cache = OpenSharedSection(BlockName("Global\\", kKeyCacheBlockName).c_str(), kKeyCacheBlockSize);
  ASSERT_NE(session, nullptr);
  ASSERT_NE(key_cache, nullptr);
  static_cast<SessionSlot*>(SharedSectionView(session))[3].serial = 626262;

  SetGlobalViewsFailForTesting(true);
  ConnectionPtr connection = Connection(626262);
  EXPECT_FALSE(EnsureSharedMemory());
  EXPECT_FALSE(SharedBlocksMapped());
  EXPECT_EQ(RegisterOpen(connection.get()), kStatusInternalFailure);
  SetGlobalViewsFailForTesting(false);

  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  EXPECT_EQ(Slot(626262).index, 3u);
  EXPECT_EQ(static_cast<SessionSlot*>(SharedSectionView(session))[3].openConnections, 1u);
  CloseSharedSection(session);
  CloseSharedSection(key_cache);
}

// The key-cache block cannot be had under either name (a short object sits
// at both): the session block is given up too, on every try.
TEST_F(SharedBlocksTest, WhenTheSecondBlockCannotBeMadeTheFirstIsNotKept) {
  ASSERT_TRUE(EnsureGlobalMutex());
  std::vector<SharedSection*> short_blocks;
  for (const char* scope : {"Global\\", "Local\\"}) {
    short_blocks.push_back(OpenSharedSection(BlockName(scope, kKeyCacheBlockName).c_str(), 4096));
    ASSERT_NE(short_blocks.back(), nullptr) << scope;
  }
  ConnectionPtr connection = Connection(636363);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_FALSE(EnsureSharedMemory());
    EXPECT_FALSE(SharedBlocksMapped());
    EXPECT_EQ(RegisterOpen(connection.get()), kStatusInternalFailure);
  }
  for (SharedSection* block : short_blocks) CloseSharedSection(block);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  EXPECT_EQ(Slot(636363).openConnections, 1u);
}

TEST_F(SharedBlocksTest, WithoutTheGlobalMutexNothingIsMade) {
  SetGlobalNamesFailForTesting(true);
  ConnectionPtr connection = Connection(717171);
  EXPECT_FALSE(EnsureGlobalMutex());
  EXPECT_FALSE(EnsureSharedMemory());
  EXPECT_EQ(RegisterOpen(connection.get()), kStatusInternalFailure);
  EXPECT_EQ(LockSharedBlocks(), kStatusBusy);
  ReleaseTransportObjects();  // nothing to release
  SetGlobalNamesFailForTesting(false);
  EXPECT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
}

TEST_F(SharedBlocksTest, ReleasedObjectsAreMadeAgainOnNextUse) {
  ASSERT_TRUE(EnsureHandleTable());
  RegisteredHandleTable& table = ProcessHandleTable();
  EnterLocalLock(&table.lock);
  table.entries[5] = RegisteredHandle{0x1234, 0x5678};
  LeaveLocalLock(&table.lock);

  ConnectionPtr connection = Connection(818181);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  ReleaseTransportObjects();
  EXPECT_EQ(FindSessionSlot(0), kSharedSlotCount);
  EXPECT_EQ(UnregisterOpen(connection.get()), kStatusInternalFailure);  // nothing mapped
  EXPECT_EQ(LockSharedBlocks(), kStatusBusy);                          // no mutex handle

  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  EXPECT_EQ(Slot(818181).openConnections, 1u);  // this process was the blocks' only holder
  ASSERT_TRUE(EnsureHandleTable());
  EXPECT_EQ(table.entries[5].card, 0x5678u);  // the table is not the transport's to release
  table.entries[5] = RegisteredHandle{0, 0};
}

TEST_F(SharedBlocksTest, ThreadsOnTwoReadersKeepTheLockOrderAndRecurse) {
  SetNamedMutexWaitForTesting(2000);
  constexpr int kThreads = 4;
  constexpr int kRounds = 100;
  ConnectionPtr connections[] = {Connection(900001, true), Connection(900002, true)};
  for (auto& connection : connections) ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  int inside[2] = {0, 0};  // changed only under the reader's mutex

  std::vector<std::future<uint32_t>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [&, t]() -> uint32_t {
      TokenConnection* connection = connections[t % 2].get();
      for (int round = 0; round < kRounds; ++round) {
        if (LockDevice(connection) != kStatusSuccess) return 1;
        if (LockDevice(connection) != kStatusSuccess) return 2;  // recursive
        const int seen = inside[t % 2];
        std::this_thread::yield();
        inside[t % 2] = seen + 1;
        // The global mutex under the reader mutex, itself taken twice.
        if (RegisterOpen(connection) != kStatusSuccess) return 3;
        if (LockSharedBlocks() != kStatusSuccess) return 4;
        const bool found = FindSessionSlot(connection->serial) < kSharedSlotCount;
        const uint32_t attached = UnregisterOpen(connection);
        UnlockSharedBlocks();
        if (!found || attached != kStatusSuccess) return 5;
        UnlockDevice(connection);
        UnlockDevice(connection);
      }
      return 0;
    }));
  }
  for (auto& worker : workers) EXPECT_EQ(WaitOrAbort(worker), 0u);
  EXPECT_EQ(inside[0], kThreads / 2 * kRounds);
  EXPECT_EQ(inside[1], kThreads / 2 * kRounds);
  EXPECT_EQ(Slot(900001).openConnections, 1u);
  EXPECT_EQ(Slot(900002).openConnections, 1u);
  // Every take was given back: another thread gets both mutexes at once.
  SetNamedMutexWaitForTesting(100);
  std::future<bool> other = std::async(std::launch::async, [&] {
    const bool ok = LockDevice(connections[0].get()) == kStatusSuccess && LockSharedBlocks() == kStatusSuccess;
    UnlockSharedBlocks();
    UnlockDevice(connections[0].get());
    return ok;
  });
  EXPECT_TRUE(WaitOrAbort(other));
}

TEST_F(SharedBlocksTest, ConcurrentFirstUseMakesOneSetOfObjects) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<std::future<SessionSlot*>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [&]() -> SessionSlot* {
      while (!go.load()) std::this_thread::yield();
      if (!EnsureSharedMemory() || !EnsureHandleTable()) return nullptr;
      return SessionSlotAt(0);
    }));
  }
  go = true;
  std::vector<SessionSlot*> views;
  for (auto& worker : workers) views.push_back(WaitOrAbort(worker));
  ASSERT_NE(views[0], nullptr);
  for (SessionSlot* view : views) EXPECT_EQ(view, views[0]);
}

#ifndef _WIN32

class SharedBlocksProcessTest : public SharedBlocksTest {};

TEST_F(SharedBlocksProcessTest, TwoProcessesShareOneSlot) {
  PeerProcess first(suffix_);
  PeerProcess second(suffix_);
  ASSERT_EQ(first.Ask("attach 123456"), "0");
  ASSERT_EQ(second.Ask("attach 654321"), "0");
  ASSERT_EQ(second.Ask("attach 123456"), "0");
  EXPECT_EQ(first.Ask("slot 123456"), "0 2");
  EXPECT_EQ(first.Ask("detach 123456"), "0");
  EXPECT_EQ(second.Ask("slot 123456"), "0 1");
  EXPECT_EQ(second.Ask("slot 654321"), "1 1");
}

TEST_F(SharedBlocksProcessTest, BlocksWhoseLastHolderDiedStartZeroed) {
  {
    PeerProcess holder(suffix_);
    ASSERT_EQ(holder.Ask("attach 123456"), "0");
    holder.Kill();
  }
  PeerProcess next(suffix_);
  EXPECT_EQ(next.Ask("slot 123456"), "none");
  EXPECT_EQ(next.Ask("slot 0"), "0 0");
  ASSERT_EQ(RegisterOpen(Connection(111111).get()), kStatusSuccess);
  EXPECT_EQ(Slot(111111).index, 0u);
}

TEST_F(SharedBlocksProcessTest, AllSlotsTakenAnswersOutOfMemory) {
  PeerProcess peer(suffix_);
  ASSERT_EQ(peer.Ask("fill 500000 128"), "0");
  EXPECT_EQ(RegisterOpen(Connection(499999).get()), kStatusOutOfMemory);
  EXPECT_EQ(RegisterOpen(Connection(500127).get()), kStatusSuccess);  // a token with a slot
  EXPECT_EQ(peer.Ask("slot 500127"), "127 2");
  EXPECT_EQ(peer.Ask("slot 499999"), "none");
}

TEST_F(SharedBlocksProcessTest, AttachAfterReleaseFindsTheSlotsAsALiveProcessLeftThem) {
  PeerProcess peer(suffix_);
  ConnectionPtr mine = Connection(222222);
  ASSERT_EQ(RegisterOpen(mine.get()), kStatusSuccess);
  ASSERT_EQ(peer.Ask("attach 222222"), "0");
  ReleaseTransportObjects();
  ASSERT_EQ(peer.Ask("attach 333333"), "0");
  ASSERT_EQ(peer.Ask("detach 222222"), "0");

  ConnectionPtr other = Connection(444444);
  ASSERT_EQ(RegisterOpen(other.get()), kStatusSuccess);
  EXPECT_EQ(Slot(222222).index, 0u);
  EXPECT_EQ(Slot(222222).openConnections, 1u);
  EXPECT_EQ(Slot(333333).index, 1u);
  EXPECT_EQ(Slot(444444).index, 2u);
  EXPECT_EQ(peer.Ask("slot 444444"), "2 1");
}

TEST_F(SharedBlocksProcessTest, AGlobalMutexAbandonedByItsHolderIsTakenOver) {
  ConnectionPtr connection = Connection(999999);
  ASSERT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  PeerProcess holder(suffix_);
  ASSERT_EQ(holder.Ask("hold"), "0");
  holder.Kill();
  EXPECT_EQ(RegisterOpen(connection.get()), kStatusSuccess);
  EXPECT_EQ(Slot(999999).openConnections, 2u);
}

#endif  // _WIN32

}  // namespace
