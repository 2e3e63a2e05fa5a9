// CompactTrie<V, false>: a map from byte-string keys to values of type V,
// stored as a double-array trie (two parallel integer arrays for the
// branching part of the key set) whose leaves point to tail records holding
// the rest of each key and its value. Tails of up to 7 bytes are packed into
// the record's key word; longer ones live in a heap block behind a varint
// length.
//
//   CompactTrie<Handler*, false> trie(nullptr);
//   trie.AddKeyValue("/a/", a);
//   size_t n;
//   Handler* const* h = trie.LongestMatch(path.data(), path.size(), &n);
//   trie.Finalize();  // once building is over: trims the arrays
//
// Lookups and traversal allocate nothing and only read, so they may run
// together; changes need exclusive access, which the owner provides.
#ifndef UTIL_VORL_COMPACTTRIE_H_
#define UTIL_VORL_COMPACTTRIE_H_

#include <stddef.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "strings/stringpiece.h"
#include "util/coding/varint.h"
#include "util/vorl/compacttrie_cells.h"

// Only the form without a stored leaf cell (kStoreLeaf false) exists.
template <typename V, bool kStoreLeaf>
class CompactTrie {
  static_assert(!kStoreLeaf, "only the form without stored leaf cells exists");

 public:
  // One tail record: the key word (packed tail, heap-block address, or on
  // the free list the next free index) and the value.
  template <typename T, bool kLeaf, bool kUnused>
  class TailImpl {
   public:
    TailImpl(uint64 key, const T& value, int32 leaf) : key_(key), value_(value) {
      set_leaf_node(leaf);
    }
    uint64 key() const { return key_; }
    void set_key(uint64 key) { key_ = key; }
    const T* const_value() const { return &value_; }
    T* mutable_value() { return &value_; }
    void set_value(const T& value) { value_ = value; }
    // The leaf cell is not stored in this form.
    int32 leaf_node() const { return -1; }
    void set_leaf_node(int32) {}

   private:
    uint64 key_;
    T value_;
  };
  typedef TailImpl<V, kStoreLeaf, false> Tail;

  // Read view of one tail; a packed tail is unpacked into buf.
  struct TailKey {
    const char* ptr = nullptr;
    uint32 len = 0;
    char buf[8];
  };

  // Walks the stored keys in ascending unsigned byte order, a key before
  // its extensions. The trie must not change while it walks, except values
  // changed in place through MutableTraverseIterator.
  class TraverseIterator {
   public:
    explicit TraverseIterator(const CompactTrie* trie) : trie_(trie) {
      PushState(1, 0);
      Next();
    }
    bool Done() const { return value_ == nullptr; }
    // The full key of the current entry.
    const std::string& key() const { return key_; }
    const V* value() const {
      CHECK(!Done());
      return value_;
    }
    void Next();

    void PushState(int32 node, int32 code) { stack_.emplace_back(node, code); }
    bool PopState(int32* node, int32* code) {
      if (stack_.empty()) return false;
      *node = stack_.back().first;
      *code = stack_.back().second;
      stack_.pop_back();
      return true;
    }
    std::pair<int32, int32> PeekState() const { return stack_.back(); }

   protected:
    std::vector<std::pair<int32, int32>> stack_;
    int32 orig_size_ = -1;
    std::string key_;
    const V* value_ = nullptr;
    const CompactTrie* trie_;
  };

  // A TraverseIterator that may change the current value in place.
  class MutableTraverseIterator : public TraverseIterator {
   public:
    explicit MutableTraverseIterator(CompactTrie* trie) : TraverseIterator(trie) {}
    V* MutableValue() {
      CHECK(!this->Done());
      return const_cast<V*>(this->value_);
    }
  };

  explicit CompactTrie(const V& default_value);
  virtual ~CompactTrie();

  CompactTrie(const CompactTrie&) = delete;
  CompactTrie& operator=(const CompactTrie&) = delete;

  bool HasKey(StringPiece key) const { return GetValue(key.data(), key.size(), nullptr); }
  bool HasKey(const char* key, size_t len) const { return GetValue(key, len, nullptr); }

  // Copies the value of a stored key into *value (when not null).
  bool GetValue(StringPiece key, V* value) const {
    return GetValue(key.data(), key.size(), value);
  }
  bool GetValue(const char* key, size_t len, V* value) const;

  // The value of the longest stored key that is a prefix of text, and its
  // length in *matched_len; null (and *matched_len unchanged) when none is.
  const V* LongestMatch(const char* text, size_t len, size_t* matched_len) const;

  // Stores key with value, or replaces the value of a stored key; returns
  // the key's tail index, which stays its own until it is removed.
  int32 AddKeyValue(StringPiece key, const V& value) {
    return AddKeyValue(key.data(), key.size(), value);
  }
  int32 AddKeyValue(const char* key, size_t len, const V& value);

  // Removes a stored key; an absent key changes nothing.
  void Remove(StringPiece key) { Remove(key.data(), key.size()); }
  void Remove(const char* key, size_t len);

  // Trims the arrays and the tail pool; the last change made to a trie.
  void Finalize();

  // The value of tail record index, its tail decoded into *out; with out
  // null the tail must be empty.
  const V* GetTail(int32 index, TailKey* out) const;

  static bool KeyMatchesTail(const char* key, size_t len, int32 pos, const char* tail,
                             size_t tail_len) {
    return len == pos + tail_len && memcmp(key + pos, tail, tail_len) == 0;
  }
  static bool TextMatchesTail(const char* text, size_t len, int32 pos, const char* tail,
                              size_t tail_len) {
    return len >= pos + tail_len && memcmp(text + pos, tail, tail_len) == 0;
  }

  int32 branch_upper_bound(int32 s) const {
    return compacttrie_internal::BranchUpperBound(base_, check_, s);
  }
  int32 GetBranches(int32 s, int32* codes) const {
    return compacttrie_internal::GetBranches(base_, check_, s, codes);
  }
  int32 NumBranches(int32 s) const {
    return compacttrie_internal::NumBranches(base_, check_, s);
  }

  MutableTraverseIterator MutableTraverse() { return MutableTraverseIterator(this); }
  TraverseIterator Traverse() const { return TraverseIterator(this); }

  // Sizes of the cell arrays and the tail pool, for memory accounting.
  size_t num_cells() const { return check_.size(); }
  size_t cell_capacity() const { return check_.capacity(); }
  size_t tail_pool_size() const { return tailpool_.size(); }
  size_t tail_pool_capacity() const { return tailpool_.capacity(); }

 private:
  friend class CompactTrieTestPeer;

  static uint64 MakeTailPtr(const char* bytes, uint32 len);
  int32 AddTail(const char* bytes, uint32 len, const V& value, int32 leaf);
  void FreeTailPtr(int32 index);
  void RemoveFromTail(int32 index);
  void ClearTailPool();

  int32 InsertA(int32 s, const char* key, int32 len, int32 pos, const V& value);
  int32 InsertB(int32 s, const char* key, int32 len, int32 pos, int32 k, const V& value);

  template <typename T>
  static void ShrinkVector(std::vector<T>* vec, size_t newsize);

  int32 size() const { return static_cast<int32>(check_.size()); }

  std::vector<int32> base_;
  std::vector<int32> check_;
  std::vector<Tail> tailpool_;
  int32 tailpool_free_;
  int32 removed_elements_;
  V default_value_;
};

#include "util/vorl/compacttrie-inl.h"  // IWYU pragma: export

#endif  // UTIL_VORL_COMPACTTRIE_H_
