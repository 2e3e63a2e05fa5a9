// vorl::LockFreeHashTable and vorl::LockFreeHashMap: chained hash tables
// for read-mostly data that many threads look up on hot paths while a few
// threads rarely change it.
//
//   vorl::LockFreeHashMap<uint64, Family*> families;   // 4 buckets
//   families.insert(std::make_pair(id, family));      // takes the mutex
//   auto it = families.find(id);                      // no lock, no wait
//   if (it != families.end()) Use(it->second);
//
// Lookups and iteration take no lock and never wait. Inserts and erasures
// are serialised by the table's own Mutex. The bucket array doubles when an
// insert finds the table 70% full; readers that hold the old array keep
// reading it, unchanged. Nothing the table allocates is freed before the
// table itself is destroyed: a value found stays valid and unmoved for the
// table's whole life, even after it is erased, so no reader can touch freed
// memory. The price is memory: under steady churn the table only grows.
//
// A reader works on the array it loaded: it may miss entries inserted, and
// still see entries erased, after it loaded it. Values are copied in once,
// at insertion, and never copied or moved again; they are read-only once
// in the table. Destruction must not overlap any reader or writer; it
// destroys every stored value once (what a stored pointer designates is
// not deleted).
#ifndef UTIL_VORL_LOCKFREE_HASHMAP_H_
#define UTIL_VORL_LOCKFREE_HASHMAP_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/mutex.h"
#include "util/hash/hash_functors.h"

namespace vorl {

// Test seam: reads the bucket count of a table or map.
class LockFreeHashTablePeer;

namespace lockfree_hashmap_internal {

// The head of every chain entry. A value node carries a stored value; a
// forwarding node lets a value node appear in a newer bucket array at a
// chain position that needs a different next link than its own.
struct Node {
  explicit Node(bool has_value) : next(nullptr), has_value(has_value), num_refs(0) {}
  std::atomic<Node*> next;  // written under the table's mutex
  const bool has_value;
  // Arrays that link this node directly, plus forwarding nodes that target
  // it; only under the table's mutex or during destruction.
  int32_t num_refs;
};

// A bucket array: a power-of-two count of heads in one block from malloc.
struct Array {
  uint64_t size;
  uint64_t mask;  // size - 1
  std::atomic<Node*>& bucket(uint64_t i) {
    return reinterpret_cast<std::atomic<Node*>*>(this + 1)[i];
  }
};

// size null heads; size must be a power of two of at least 1.
Array* AllocateArray(size_t max_size);
// Frees the block; the nodes are the caller's.
void ReleaseArray(Array* array);

}  // namespace lockfree_hashmap_internal

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
class LockFreeHashTable {
  typedef lockfree_hashmap_internal::Node Node;
  typedef lockfree_hashmap_internal::Array Array;

  struct ValueNode : Node {
    explicit ValueNode(const Value& v) : Node(true), value(v) {}
    const Value value;
  };

  struct ForwardingNode : Node {
    explicit ForwardingNode(Node* n) : Node(false), target(static_cast<ValueNode*>(n)) {
      CHECK(n->has_value);
    }
    ValueNode* const target;
  };

  static const ValueNode* GetValueNode(const Node* n) {
    return n->has_value ? static_cast<const ValueNode*>(n)
                        : static_cast<const ForwardingNode*>(n)->target;
  }
  static ValueNode* GetValueNode(Node* n) {
    return n->has_value ? static_cast<ValueNode*>(n) : static_cast<ForwardingNode*>(n)->target;
  }

 public:
  // A position in one bucket array. Iterators compare by node only, so
  // every end iterator equals every other.
  class iterator {
   public:
    iterator() : array(nullptr), bucket(0), node(nullptr) {}
    const Value& operator*() const { return GetValueNode(node)->value; }
    const Value* operator->() const { return &GetValueNode(node)->value; }
    iterator& operator++() {
      node = node->next.load(std::memory_order_relaxed);
      while (node == nullptr && ++bucket < array->size) {
        node = array->bucket(bucket).load(std::memory_order_acquire);
      }
      return *this;
    }
    bool operator==(const iterator& other) const { return node == other.node; }
    bool operator!=(const iterator& other) const { return node != other.node; }

   private:
    friend class LockFreeHashTable;
    iterator(Array* a, uint64_t b, Node* n) : array(a), bucket(b), node(n) {}

    Array* array;
    uint64_t bucket;
    Node* node;  // a value or forwarding node; null at the end
  };

  explicit LockFreeHashTable(size_t initial_buckets, const Hash& hash = Hash(),
                             const Eq& eq = Eq(), const SelectKey& select_key = SelectKey())
      : hash_(hash), eq_(eq), select_key_(select_key), count_(0) {
    array_.store(lockfree_hashmap_internal::AllocateArray(initial_buckets),
                 std::memory_order_relaxed);
  }
  LockFreeHashTable(const LockFreeHashTable&) = delete;
  LockFreeHashTable& operator=(const LockFreeHashTable&) = delete;
  ~LockFreeHashTable();

  // Lock-free.
  iterator find(const Key& key) const { return FindInArray(GetArray(), key); }
  iterator begin() const { return Begin(GetArray()); }
  iterator end() const { return End(GetArray()); }

  // Copies value in unless its key is present; a present key allocates
  // nothing and returns the present entry with false.
  std::pair<iterator, bool> insert(const Value& value);
  // 1 when the key was there and is now erased, else 0.
  size_t erase(const Key& key);
  // Erases the entry of an iterator made on the current array (fatal
  // otherwise: "Invalid iterator"); *iter becomes end().
  void erase(iterator& iter);

 private:
  Array* GetArray() const { return array_.load(std::memory_order_acquire); }
  uint64_t HashKey(const Array* array, const Key& key) const {
    return static_cast<uint64_t>(hash_(key)) & array->mask;
  }

  static iterator Begin(Array* array) {
    for (uint64_t b = 0; b < array->size; ++b) {
      if (Node* head = array->bucket(b).load(std::memory_order_acquire)) {
        return iterator(array, b, head);
      }
    }
    return End(array);
  }
  static iterator End(Array* array) { return iterator(array, array->size, nullptr); }

  iterator FindInArray(Array* array, const Key& key) const {
    const uint64_t b = HashKey(array, key);
    Node* n = array->bucket(b).load(std::memory_order_acquire);
    while (n != nullptr && !eq_(select_key_(GetValueNode(n)->value), key)) {
      n = n->next.load(std::memory_order_relaxed);
    }
    return n != nullptr ? iterator(array, b, n) : End(array);
  }

  iterator InsertInArray(Array* array, Node* n);
  void Resize();
  void EraseLocked(iterator* iter);
  static void UnrefNode(Node* n);
  static void FreeArray(Array* array);

  friend class LockFreeHashTablePeer;

  [[no_unique_address]] Hash hash_;
  [[no_unique_address]] Eq eq_;
  [[no_unique_address]] SelectKey select_key_;
  Mutex mu_;                      // serialises every writer
  uint64_t count_;                // guarded by mu_
  std::atomic<Array*> array_;     // written under mu_ with release stores
  std::vector<Array*> retired_;   // guarded by mu_: arrays Resize replaced
  std::vector<Node*> erased_;     // guarded by mu_: nodes erasures unlinked
};

// A map from Key to T over a LockFreeHashTable of pairs.
template <typename Key, typename T, typename Hash = __gnu_cxx::hash<Key>,
          typename Eq = std::equal_to<Key>>
class LockFreeHashMap {
 public:
  typedef Key key_type;
  typedef T mapped_type;
  typedef std::pair<const Key, T> value_type;

  struct SelectKey {
    const Key& operator()(const value_type& p) const { return p.first; }
  };
  typedef LockFreeHashTable<Key, value_type, Hash, Eq, SelectKey> Table;
  typedef typename Table::iterator iterator;

  LockFreeHashMap() : table_(4) {}
  explicit LockFreeHashMap(size_t initial_buckets) : table_(initial_buckets) {}

  iterator find(const Key& key) const { return table_.find(key); }
  std::pair<iterator, bool> insert(const value_type& value) { return table_.insert(value); }
  iterator begin() const { return table_.begin(); }
  iterator end() const { return table_.end(); }
  void erase(iterator& iter) { table_.erase(iter); }
  int erase(const Key& key) { return static_cast<int>(table_.erase(key)); }

 private:
  friend class LockFreeHashTablePeer;

  Table table_;
};

// ---- Writers and destruction.

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
std::pair<typename LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::iterator, bool>
LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::insert(const Value& value) {
  MutexLock l(&mu_);
  Array* const a = GetArray();
  const iterator present = FindInArray(a, select_key_(value));
  if (present.bucket < a->size) return std::make_pair(present, false);
  if (static_cast<float>(count_) >= static_cast<float>(a->size) * 0.7f) Resize();
  const iterator inserted = InsertInArray(GetArray(), new ValueNode(value));
  ++count_;
  return std::make_pair(inserted, true);
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
typename LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::iterator
LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::InsertInArray(Array* array, Node* n) {
  const uint64_t b = HashKey(array, select_key_(GetValueNode(n)->value));
  std::atomic<Node*>& slot = array->bucket(b);
  Node* const head = slot.load(std::memory_order_relaxed);
  Node* linked = n;
  if (n->num_refs == 0) {
    // A new node, not yet visible to anyone.
    n->next.store(head, std::memory_order_relaxed);
  } else if (n->next.load(std::memory_order_relaxed) != nullptr || head != nullptr) {
    // Linked in an older array with another next link than this chain
    // needs: reach it through a forwarding node.
    ForwardingNode* const f = new ForwardingNode(n);
    f->next.store(head, std::memory_order_relaxed);
    ++n->num_refs;
    linked = f;
  }
  // Otherwise n ends its old chain and starts an empty one here: shared.
  ++linked->num_refs;
  // Publishes the node with its next link and value.
  slot.store(linked, std::memory_order_release);
  return iterator(array, b, linked);
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
void LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::Resize() {
  mu_.AssertHeld();
  Array* const old_array = GetArray();
  Array* const new_array = lockfree_hashmap_internal::AllocateArray(old_array->size * 2);
  const iterator last = End(old_array);
  for (iterator it = Begin(old_array); it != last;) {
    Node* const node = it.node;
    ++it;
    InsertInArray(new_array, GetValueNode(node));
  }
  retired_.push_back(old_array);
  array_.store(new_array, std::memory_order_release);
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
size_t LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::erase(const Key& key) {
  MutexLock l(&mu_);
  iterator it = find(key);
  if (it == end()) return 0;
  EraseLocked(&it);
  return 1;
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
void LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::erase(iterator& iter) {
  MutexLock l(&mu_);
  EraseLocked(&iter);
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
void LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::EraseLocked(iterator* iter) {
  mu_.AssertHeld();
  CHECK(*iter != end());
  CHECK(iter->array == GetArray()) << "Invalid iterator";
  Node* const node = iter->node;
  Node* const next = node->next.load(std::memory_order_relaxed);
  std::atomic<Node*>& slot = iter->array->bucket(iter->bucket);
  Node* prev = slot.load(std::memory_order_relaxed);
  if (prev == node) {
    // Release, like every store a reader may load a head from: next was
    // published earlier, and readers synchronise through the head they read.
    slot.store(next, std::memory_order_release);
  } else {
    while (prev != nullptr && prev->next.load(std::memory_order_relaxed) != node) {
      prev = prev->next.load(std::memory_order_relaxed);
    }
    CHECK(prev != nullptr) << "Invalid iterator: its entry is no longer in the table";
    prev->next.store(next, std::memory_order_release);
  }
  // The node keeps its own next link, so a reader standing on it goes on.
  erased_.push_back(node);
  --count_;
  *iter = end();
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
void LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::UnrefNode(Node* n) {
  CHECK_GT(n->num_refs, 0);
  if (n->num_refs >= 2) {
    --n->num_refs;
  } else if (!n->has_value) {
    ForwardingNode* const f = static_cast<ForwardingNode*>(n);
    UnrefNode(f->target);
    delete f;
  } else {
    delete static_cast<ValueNode*>(n);
  }
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
void LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::FreeArray(Array* array) {
  const iterator last = End(array);
  for (iterator it = Begin(array); it != last;) {
    Node* const node = it.node;
    ++it;  // before the node may be freed
    UnrefNode(node);
  }
  lockfree_hashmap_internal::ReleaseArray(array);
}

template <typename Key, typename Value, typename Hash, typename Eq, typename SelectKey>
LockFreeHashTable<Key, Value, Hash, Eq, SelectKey>::~LockFreeHashTable() {
  FreeArray(array_.load(std::memory_order_relaxed));
  for (Array* a : retired_) FreeArray(a);
  for (Node* n : erased_) UnrefNode(n);
}

}  // namespace vorl

#endif  // UTIL_VORL_LOCKFREE_HASHMAP_H_
