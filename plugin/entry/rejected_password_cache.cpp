#include "plugin/entry/rejected_password_cache.h"

#include <cstring>
#include <new>

#include "common/secure_wipe.h"

namespace {

constexpr uint32_t kMinBuckets = 8;
constexpr uint32_t kGrowthFactor = 8;
constexpr float kMaxLoad = 32.0f;
constexpr float kMinLoad = 0.5f;

constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;

constexpr uint32_t kBucketMix = 0xDEADBEEFu;
constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = kModulus / kMultiplier;   // 127773
constexpr int32_t kRemainder = kModulus % kMultiplier;  // 2836
static_assert(kQuotient == 127773 && kRemainder == 2836);

}  // namespace

struct RejectedPasswordCache::Entry : RejectedPasswordCache::Link {
  uint32_t key;
  void* value;
};

RejectedPasswordCache::Hold::Hold(RejectedPasswordCache& cache) : lock_(&cache.lock_) {
  EnterLocalLock(lock_);
}

RejectedPasswordCache::Hold::~Hold() { LeaveLocalLock(lock_); }

RejectedPasswordCache::RejectedPasswordCache()
    : anchor_{&anchor_, &anchor_},
      buckets_(new Bucket[kMinBuckets]),
      min_buckets_(kMinBuckets),
      bucket_count_(kMinBuckets),
      entry_count_(0),
      max_load_(kMaxLoad),
      min_load_(kMinLoad),
      on_delete_(nullptr) {
  for (uint32_t i = 0; i < bucket_count_; ++i) buckets_[i] = Bucket{&anchor_, &anchor_};
  if (!InitLocalLock(&lock_)) {
    delete[] buckets_;
    throw std::bad_alloc();
  }
}

RejectedPasswordCache::~RejectedPasswordCache() { Destroy(); }

void RejectedPasswordCache::SetDeletionCallback(DeletionCallback callback) {
  Hold hold(*this);
  on_delete_ = callback;
}

uint32_t RejectedPasswordCache::HashName(const char* name) {
  uint32_t h = kFnvOffsetBasis;
  for (const char* p = name; *p != '\0'; ++p) {
    h *= kFnvPrime;
    h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return h;
}

uint32_t RejectedPasswordCache::BucketOfKey(uint32_t key, uint32_t bucket_count) {
  const int32_t v = static_cast<int32_t>((key ^ kBucketMix) & 0x7FFFFFFFu);
  int32_t x = kMultiplier * (v % kQuotient) - kRemainder * (v / kQuotient);
  if (x < 0) x += kModulus;
  return static_cast<uint32_t>(x) & (bucket_count - 1);
}

bool RejectedPasswordCache::Find(const char* name, void** value) {
  return FindByKey(HashName(name), value);
}

bool RejectedPasswordCache::Insert(const char* name, void* value, bool* existed) {
  return InsertIfAbsent(HashName(name), value, existed);
}

bool RejectedPasswordCache::Erase(const char* name) { return EraseByKey(HashName(name)); }

// Walks the key's bucket from its last entry towards its first while the key
// is smaller than the entry's.
RejectedPasswordCache::Entry* RejectedPasswordCache::Search(uint32_t key) {
  const Bucket& bucket = BucketFor(key);
  if (IsEmpty(bucket)) return nullptr;
  for (Link* link = bucket.last;; link = link->prev) {
    Entry* entry = static_cast<Entry*>(link);
    if (entry->key == key) return entry;
    if (entry->key < key || link == bucket.first) return nullptr;
  }
}

bool RejectedPasswordCache::FindByKey(uint32_t key, void** value) {
  Hold hold(*this);
  const Entry* entry = Search(key);
  if (entry == nullptr) return false;
  if (value != nullptr) *value = entry->value;
  return true;
}

void RejectedPasswordCache::InsertAfter(Link* at, Link* link) {
  link->prev = at;
  link->next = at->next;
  at->next->prev = link;
  at->next = link;
}

bool RejectedPasswordCache::LinkEntry(Entry* entry) {
  Bucket& bucket = BucketFor(entry->key);
  if (IsEmpty(bucket)) {
    InsertAfter(anchor_.prev, entry);  // at the end of the list
    bucket.first = bucket.last = entry;
  } else {
    for (Link* link = bucket.last;; link = link->prev) {
      const Entry* at = static_cast<const Entry*>(link);
      if (at->key == entry->key) return false;
      if (at->key < entry->key) {
        InsertAfter(link, entry);
        if (link == bucket.last) bucket.last = entry;
        break;
      }
      if (link == bucket.first) {
        InsertAfter(link->prev, entry);
        bucket.first = entry;
        break;
      }
    }
  }
  ++entry_count_;
  return true;
}

void RejectedPasswordCache::Unlink(Entry* entry) {
  Bucket& bucket = BucketFor(entry->key);
  if (bucket.first == entry && bucket.last == entry) {
    bucket.first = bucket.last = &anchor_;
  } else if (bucket.first == entry) {
    bucket.first = entry->next;
  } else if (bucket.last == entry) {
    bucket.last = entry->prev;
  }
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
  --entry_count_;
}

bool RejectedPasswordCache::InsertByKey(uint32_t key, void* value) {
  Entry* entry = new Entry;
  entry->key = key;
  entry->value = value;
  Hold hold(*this);
  if (!LinkEntry(entry)) {
    delete entry;
    return false;
  }
  Rehash();
  return true;
}

bool RejectedPasswordCache::InsertIfAbsent(uint32_t key, void* value, bool* existed) {
  if (existed != nullptr) *existed = false;
  Hold hold(*this);
  if (FindByKey(key)) {
    if (existed != nullptr) *existed = true;
    return false;
  }
  return InsertByKey(key, value);
}

bool RejectedPasswordCache::EraseByKey(uint32_t key) {
  Hold hold(*this);
  Entry* entry = Search(key);
  if (entry == nullptr) return false;
  Unlink(entry);
  void* value = entry->value;
  delete entry;
  Rehash();
  if (on_delete_ != nullptr) on_delete_(value);
  return true;
}

void RejectedPasswordCache::Rehash() {
  Hold hold(*this);
  const float load = static_cast<float>(entry_count_) / static_cast<float>(bucket_count_);
  if (load > max_load_) {
    Resize(bucket_count_ * kGrowthFactor);
  } else if (load < min_load_ && bucket_count_ > min_buckets_) {
    Resize(bucket_count_ / kGrowthFactor);
  }
}

void RejectedPasswordCache::Resize(uint32_t new_count) {
  Bucket* fresh = new (std::nothrow) Bucket[new_count];
  if (fresh == nullptr) return;  // the old buckets stay valid
  for (uint32_t i = 0; i < new_count; ++i) fresh[i] = Bucket{&anchor_, &anchor_};
  delete[] buckets_;
  buckets_ = fresh;
  bucket_count_ = new_count;

  // Take the whole ring off the anchor and link every entry again.
  Link* link = anchor_.next;
  anchor_.next = anchor_.prev = &anchor_;
  entry_count_ = 0;
  while (link != &anchor_) {
    Link* next = link->next;
    LinkEntry(static_cast<Entry*>(link));
    link = next;
  }
}

void RejectedPasswordCache::Destroy() {
  if (buckets_ == nullptr) return;
  {
    Hold hold(*this);
    while (anchor_.next != &anchor_) {
      Entry* entry = static_cast<Entry*>(anchor_.next);
      anchor_.next = entry->next;
      entry->next->prev = &anchor_;
      void* value = entry->value;
      delete entry;
      if (on_delete_ != nullptr) on_delete_(value);
    }
    entry_count_ = 0;
    delete[] buckets_;
    buckets_ = nullptr;
    bucket_count_ = 0;
  }
  DestroyLocalLock(&lock_);
}

uint32_t RejectedPasswordCache::bucket_count() {
  Hold hold(*this);
  return bucket_count_;
}

uint32_t RejectedPasswordCache::entry_count() {
  Hold hold(*this);
  return entry_count_;
}

void FreeCachedPassword(void* value) {
  char* password = static_cast<char*>(value);
  if (password == nullptr) return;
  SecureWipe(password, std::strlen(password));
  delete[] password;
}

char* CopyRejectedPassword(const char* password) {
  const size_t length = std::strlen(password);
  char* copy = new char[length + 1];
  std::memcpy(copy, password, length + 1);
  return copy;
}
