// SmallLRUCache<Key, Value>: a fixed-capacity least-recently-used map that
// stores copies of small keys and values, for hot paths that cannot afford
// an allocation per entry. Elements come from at most 10 blocks allocated
// as the cache fills, so once warm an insert allocates nothing; the index
// is an intrusive hash table whose chain links live in the elements.
//
//   SmallLRUCache<uint64, uint16> ids(1024);
//   ids.set_eviction_callback(NewPermanentCallback(&FreeId));
//   ids.Insert(key, id);                       // may evict the least recent
//   if (const uint16* found = ids.Lookup(key)) Use(*found);
//
// The eviction callback hears of every entry that leaves (replaced ones
// included), in eviction order, after the insert that caused it has put the
// cache back in order; it runs on the inserting thread. A pointer from
// Lookup is valid until the next Insert. No lock: the owner serialises all
// calls, and callbacks run inside whatever lock the caller holds.
#ifndef UTIL_CACHE_SMALL_LRU_CACHE_H_
#define UTIL_CACHE_SMALL_LRU_CACHE_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/callback.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "util/vorl/intrusive_hash_map.h"

// How lookups treat the recency order.
enum SmallLRUCachePolicy {
  // A successful lookup makes the entry the most recent.
  SMALL_LRU_CACHE_LOOKUPS_REFRESH = 0,
  // Lookups leave the order alone: entries leave in insertion order.
  SMALL_LRU_CACHE_INSERTION_ORDER = 1,
};

template <typename Key, typename Value, typename H = std::hash<Key>,
          typename EQ = std::equal_to<Key>>
class SmallLRUCache {
 public:
  // One entry slot: on the recency list and in the table, or free.
  struct Element {
    Element* next = nullptr;       // towards the least recent end; free-list link
    Element* prev = nullptr;       // towards the most recent end; null when free
    Element* hash_link = nullptr;  // next element of the same bucket
    Key key;
    Value value;
  };

  // What the intrusive table needs of an element.
  struct KeyAccessor {
    const Key& GetKey(const Element& e) const { return e.key; }
    Element* GetHashLink(const Element* e) const { return e->hash_link; }
    void SetHashLink(Element* e, Element* link) const { e->hash_link = link; }
  };

  // One eviction still to be reported.
  struct PendingCall {
    Key key;
    Value value;
  };

  explicit SmallLRUCache(int max_elements)
      : SmallLRUCache(max_elements, SMALL_LRU_CACHE_LOOKUPS_REFRESH, H(), EQ()) {}
  SmallLRUCache(int max_elements, SmallLRUCachePolicy policy, const H& hash, const EQ& eq)
      : table_(new Table(4, KeyAccessor(), hash, eq)),
        free_list_(nullptr),
        lru_head_(nullptr),
        lru_tail_(nullptr),
        blocks_(),
        num_blocks_(0),
        num_allocated_(0),
        block_size_(FirstBlockSize(max_elements)),
        max_elements_(max_elements),
        pending_head_(0),
        policy_(policy) {}
  SmallLRUCache(const SmallLRUCache&) = delete;
  SmallLRUCache& operator=(const SmallLRUCache&) = delete;

  // Frees every block with the keys and values it holds; no eviction is
  // reported for the entries still stored.
  ~SmallLRUCache() {
    table_.reset();
    for (int i = 0; i < num_blocks_; ++i) delete[] blocks_[i];
  }

  // callback, when not null, must be repeatable (a one-shot one is fatal);
  // the cache owns it and deletes the one it held before.
  void set_eviction_callback(Callback2<Key, Value>* callback) {
    if (callback != nullptr) callback->CheckIsRepeatable();
    eviction_callback_.reset(callback);
  }

  // The stored value, or null. Under SMALL_LRU_CACHE_LOOKUPS_REFRESH the
  // entry becomes the most recent.
  Value* Lookup(const Key& key) {
    Element* e = InternalMutableLookup(key, policy_ == SMALL_LRU_CACHE_LOOKUPS_REFRESH);
    return e == nullptr ? nullptr : &e->value;
  }

  // Stores copies of key and value as the most recent entry, replacing an
  // entry of the same key and evicting the least recent one when full; then
  // reports the evictions.
  void Insert(const Key& key, const Value& value);

 private:
  typedef vorl::IntrusiveHashMap<Key, Element, KeyAccessor, H, EQ> Table;

  static constexpr int kMaxBlocks = 10;
  // 1 << 10 is at least the growth of kMaxBlocks doubling blocks.
  static constexpr int kShiftForBlockLimit = 10;

  // The first block's element count: the capacity itself up to 128, else
  // the smallest power of two from 64 whose 10-block doubling series could
  // reach the capacity.
  static int FirstBlockSize(int max_elements) {
    if (max_elements <= 128) return max_elements;
    int size = 64;
    while ((static_cast<int64_t>(size) << kShiftForBlockLimit) < max_elements) size *= 2;
    return size;
  }

  Element* LookupInternal(const Key& key) {
    typename Table::iterator it = table_->find(key);
    return it == table_->end() ? nullptr : &*it;
  }
  Element* InternalMutableLookup(const Key& key, bool refresh) {
    Element* e = LookupInternal(key);
    if (e != nullptr && refresh) PushLRUHead(e);
    return e;
  }

  void PushLRUHead(Element* e) {
    if (e == lru_head_) return;
    // Not the head: on the list exactly when it has a predecessor.
    if (e->prev != nullptr) RemoveFromLRU(e);
    e->prev = nullptr;
    e->next = lru_head_;
    if (lru_head_ != nullptr) lru_head_->prev = e;
    lru_head_ = e;
    if (lru_tail_ == nullptr) lru_tail_ = e;
  }

  void RemoveFromLRU(Element* e) {
    if (e == lru_head_) lru_head_ = e->next;
    if (e == lru_tail_) lru_tail_ = e->prev;
    if (e->prev != nullptr) e->prev->next = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    e->next = nullptr;
    e->prev = nullptr;
  }

  // Queues the report of e (when a callback is set), unlinks it from the
  // table and the recency list and frees it; false for null.
  bool Evict(Element* e) {
    if (e == nullptr) return false;
    if (eviction_callback_ != nullptr) pending_calls_.push_back(PendingCall{e->key, e->value});
    CHECK_EQ(e, table_->erase(e->key));
    RemoveFromLRU(e);
    PushFreeList(e);
    return true;
  }

  Element* NextFreeElement() {
    Element* e = PopFreeList();
    if (e == nullptr) {
      AddBlock();
      e = PopFreeList();
    }
    return e;
  }

  Element* PopFreeList() {
    Element* r = free_list_;
    if (r == nullptr) return nullptr;
    CHECK(r->prev == NULL);
    free_list_ = r->next;
    if (free_list_ != nullptr) free_list_->prev = nullptr;
    r->next = nullptr;
    return r;
  }

  void PushFreeList(Element* e) {
    e->prev = nullptr;
    e->next = free_list_;
    free_list_ = e;
  }

  void AddBlock();
  void SendEvictionCalls();

  template <typename T>
  static void Overwrite(const T& source, T* destination) {
    *destination = source;
  }

  std::unique_ptr<Table> table_;
  Element* free_list_;
  Element* lru_head_;  // most recently used, or null
  Element* lru_tail_;  // least recently used, or null
  Element* blocks_[kMaxBlocks];
  int num_blocks_;
  int num_allocated_;  // elements in all blocks
  int block_size_;     // element count of the next block
  int max_elements_;
  std::unique_ptr<Callback2<Key, Value>> eviction_callback_;
  // Evictions not yet reported: [pending_head_, size()) in eviction order.
  // A vector used as a queue, so that a warm cache reports evictions
  // without allocating; emptied once everything is reported.
  std::vector<PendingCall> pending_calls_;
  size_t pending_head_;
  SmallLRUCachePolicy policy_;
};

template <typename Key, typename Value, typename H, typename EQ>
void SmallLRUCache<Key, Value, H, EQ>::Insert(const Key& key, const Value& value) {
  Element* e = LookupInternal(key);
  if (e != nullptr) {
    const bool erased = Evict(e);
    CHECK(erased);
  }
  e = NextFreeElement();
  if (e == nullptr) {
    if (lru_head_ == nullptr) {
      // Nothing is stored and nothing can be: the entry leaves at once.
      CHECK_EQ(0, max_elements_);
      if (eviction_callback_ != nullptr) eviction_callback_->Run(key, value);
      return;
    }
    const bool erased = Evict(lru_tail_);
    CHECK(erased);
    e = NextFreeElement();
    CHECK(e != NULL);
  }
  Overwrite(key, &e->key);
  Overwrite(value, &e->value);
  table_->insert(e);
  PushLRUHead(e);
  SendEvictionCalls();
}

template <typename Key, typename Value, typename H, typename EQ>
void SmallLRUCache<Key, Value, H, EQ>::AddBlock() {
  if (num_blocks_ == kMaxBlocks || num_allocated_ >= max_elements_) return;
  const size_t element_size = sizeof(Element);
  VLOG(1) << "SmallLRUCache adding block " << num_blocks_ << " holding " << block_size_
          << " elements (element size " << element_size << ", total size "
          << static_cast<uint64_t>(block_size_) * element_size << ")";
  Element* block = new Element[block_size_];
  blocks_[num_blocks_] = block;
  num_allocated_ += block_size_;
  for (int i = 0; i < block_size_; ++i) PushFreeList(&block[i]);
  ++num_blocks_;
  if (num_blocks_ < kMaxBlocks) {
    const int left = max_elements_ - num_allocated_;
    int next = block_size_ * 2;
    next = std::min(next, left / (kMaxBlocks - num_blocks_));
    next = std::min(next, left);
    block_size_ = next;
  }
}

template <typename Key, typename Value, typename H, typename EQ>
void SmallLRUCache<Key, Value, H, EQ>::SendEvictionCalls() {
  while (pending_head_ < pending_calls_.size()) {
    // Taken off the queue before its call runs; a nested Insert from the
    // callback reports what follows, in order.
    const PendingCall call(std::move(pending_calls_[pending_head_]));
    ++pending_head_;
    if (eviction_callback_ != nullptr) eviction_callback_->Run(call.key, call.value);
  }
  pending_calls_.clear();
  pending_head_ = 0;
}

#endif  // UTIL_CACHE_SMALL_LRU_CACHE_H_
