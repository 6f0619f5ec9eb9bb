// The process's memory of rejected passwords: for each device name, the last
// password that the token refused as wrong during an Open, so that the same
// password under the same name is refused at once, without spending one of the
// token's limited password tries.
//
// A small thread-safe hash table from 32-bit keys to values. A device name
// enters it only through its 32-bit hash (HashName), so two names with equal
// hashes share one entry. All entries sit on one doubly linked ring anchored
// in the cache; the entries of one bucket are contiguous on it, in ascending
// key order. The bucket count grows eightfold above 32 entries per bucket and
// shrinks eightfold below one half, never below 8 buckets.
//
// Every operation holds the cache's re-entrant lock for its whole run, the
// deletion callback included.
#pragma once

#include <cstdint>

#include "platform/local_lock.h"

class RejectedPasswordCache {
 public:
  // Called with the value of every entry that leaves the cache.
  using DeletionCallback = void (*)(void* value);

  // An empty cache of 8 buckets. Throws std::bad_alloc when the buckets or
  // the lock cannot be made (nothing is left behind then).
  RejectedPasswordCache();
  // Runs Destroy when the owner has not.
  ~RejectedPasswordCache();

  RejectedPasswordCache(const RejectedPasswordCache&) = delete;
  RejectedPasswordCache& operator=(const RejectedPasswordCache&) = delete;

  void SetDeletionCallback(DeletionCallback callback);

  // Holds the cache's lock for a scope. Each operation is atomic on its own;
  // a caller that reads a value it found (say, compares a cached password)
  // holds the cache across Find, the comparison and Erase, so that no other
  // thread can erase and release the value in between.
  class Hold {
   public:
    explicit Hold(RejectedPasswordCache& cache);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    LocalLock* lock_;
  };

  // 32-bit FNV-1 of the bytes before the terminating zero, each byte taken as
  // a signed char (sign-extended) before it is XORed in.
  static uint32_t HashName(const char* name);

  // Bucket of a key among bucket_count (a power of two): the key mixed with
  // 0xDEADBEEF, then one step of the 16807 multiplicative generator modulo
  // 2^31 - 1 (Schrage's method, no 64-bit arithmetic).
  static uint32_t BucketOfKey(uint32_t key, uint32_t bucket_count);

  // By device name.
  // true and *value when an entry exists for the name's key.
  bool Find(const char* name, void** value);
  // true when a new entry now holds value; false when the key is present
  // (*existed := true, the value stays the caller's). existed may be null.
  bool Insert(const char* name, void* value, bool* existed = nullptr);
  // true when the entry was removed and its value passed to the callback.
  bool Erase(const char* name);

  // By key.
  bool FindByKey(uint32_t key, void** value = nullptr);
  bool InsertIfAbsent(uint32_t key, void* value, bool* existed);
  // Links a new entry; the callers make sure the key is absent (a present key
  // leaves the cache unchanged and answers false). The entry is allocated
  // before the lock is taken: an allocation failure reaches the caller as
  // std::bad_alloc, with the cache unchanged and every hold of its lock given
  // back.
  bool InsertByKey(uint32_t key, void* value);
  bool EraseByKey(uint32_t key);

  // Grows or shrinks the bucket array after an insertion or a removal. When
  // the new array cannot be allocated, the old one stays.
  void Rehash();

  // Removes every entry (each value passed to the callback once), releases
  // the bucket array and the lock. The cache is unusable afterwards; a second
  // Destroy does nothing.
  void Destroy();

  uint32_t bucket_count();
  uint32_t entry_count();

 private:
  struct Link {
    Link* next;
    Link* prev;
  };
  struct Entry;
  struct Bucket {
    Link* first;
    Link* last;
  };

  bool IsEmpty(const Bucket& bucket) const { return bucket.first == &anchor_; }
  Bucket& BucketFor(uint32_t key) { return buckets_[BucketOfKey(key, bucket_count_)]; }
  static void InsertAfter(Link* at, Link* link);
  Entry* Search(uint32_t key);
  // Links entry into its bucket; false when its key is present already.
  bool LinkEntry(Entry* entry);
  void Unlink(Entry* entry);
  void Resize(uint32_t new_count);

  Link anchor_;
  Bucket* buckets_;
  uint32_t min_buckets_;
  uint32_t bucket_count_;
  uint32_t entry_count_;
  float max_load_;
  float min_load_;
  DeletionCallback on_delete_;
  LocalLock lock_;
};

// The cache's deletion callback in the plug-in: the value is a zero-terminated
// password copy made by CopyRejectedPassword; it is wiped, then released.
void FreeCachedPassword(void* value);

// A zero-terminated copy of password for the cache (array new; throws
// std::bad_alloc when memory is exhausted).
char* CopyRejectedPassword(const char* password);
