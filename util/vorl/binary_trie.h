// BinaryTrie<Prefix, Data>: a path-compressed binary trie mapping bit-string
// keys (prefixes) to values, with exact and longest-prefix lookup and
// iteration in pre-order (for IP keys: ascending addresses, a shorter prefix
// before the longer ones inside it). The trie object is its own root node;
// lookups and insertions return nodes of the trie.
//
//   BinaryTrie<IPTriePrefix, int> trie;
//   bool added;
//   trie.Add(IPTriePrefix(net), 7, &added);       // keeps the first value
//   if (auto* node = trie.FindLongest(IPTriePrefix(host))) use(node->data());
//   for (auto* n = trie.GetFirst(); n != nullptr; n = trie.GetNext(n)) ...
//
// Insertion creates at most two nodes and deletion frees at most two, and
// neither moves nor frees any other entry's node: pointers to entries stay
// valid until their own entry is deleted. Lookups allocate nothing.
//
// A Prefix provides: a default constructor (the empty key, length 0), copy
// construction, int length(), bool IsBitSet(int pos) for pos < length(),
// int CommonLength(const Prefix& other, int start_length, int end_length)
// (the number of leading bits shared, at most end_length, which the trie
// keeps within both lengths; the first start_length bits already agree),
// void Shorten(int length) and std::string ToString() (used only in the
// verbose line written as a node is freed).
//
// No lock: lookups and iteration may run in many threads at once while
// nothing modifies the trie; Emplace, Add, Delete and destruction must be
// serialised by the owner against every other use.
#ifndef UTIL_VORL_BINARY_TRIE_H_
#define UTIL_VORL_BINARY_TRIE_H_

#include <stddef.h>

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "util/vorl/manual_constructor.h"

// An internal invariant of the trie's own steps; the message is the text of
// the condition.
#define VORL_BINARY_TRIE_ASSERT(condition) \
  if (PREDICT_TRUE(condition)) {           \
  } else                                   \
    LOG(FATAL) << "Assert failed: " #condition

template <typename Prefix, typename Data>
class BinaryTrie {
 public:
  // The value slot of a node: empty, or one Data.
  class Optional {
   public:
    Optional() : empty_(true) {}
    Optional(const Optional&) = delete;
    Optional& operator=(const Optional&) = delete;
    ~Optional() { clear(); }

    bool empty() const { return empty_; }
    template <typename... Args>
    void emplace(Args&&... args) {
      clear();
      value_.Init(std::forward<Args>(args)...);
      empty_ = false;
    }
    void clear() {
      if (!empty_) {
        value_.Destroy();
        empty_ = true;
      }
    }
    Data& value() {
      CHECK(!empty_);
      return *value_;
    }
    const Data& value() const {
      CHECK(!empty_);
      return *value_;
    }

   private:
    bool empty_;
    ManualConstructor<Data> value_;
  };

  // An empty trie: a root with the empty key and no data.
  BinaryTrie() : parent_(nullptr), children_{nullptr, nullptr} {}
  // A detached node with a copy of prefix and no data.
  explicit BinaryTrie(const Prefix& prefix)
      : parent_(nullptr), children_{nullptr, nullptr}, prefix_(prefix) {}
  BinaryTrie(const BinaryTrie&) = delete;
  BinaryTrie& operator=(const BinaryTrie&) = delete;

  // Frees the subtree (children first, the 0-side before the 1-side) and
  // every value in it; at verbosity 2 each node logs "Freeing ", "*" for a
  // node without data, and its key.
  ~BinaryTrie() {
    delete children_[0];
    delete children_[1];
    VLOG(2) << "Freeing " << (data_.empty() ? "*" : "") << prefix_.ToString();
  }

  // The node of prefix, with a value built from args unless it already held
  // one (which is then kept, and args are not used); the bool tells which.
  template <typename... Args>
  std::pair<BinaryTrie*, bool> Emplace(const Prefix& prefix, Args&&... args) {
    BinaryTrie* node = AddNode(prefix);
    CheckParentInvariant(node);
    if (!node->data_.empty()) return std::make_pair(node, false);
    node->data_.emplace(std::forward<Args>(args)...);
    return std::make_pair(node, true);
  }

  // The node of prefix, with a copy of value unless it already held one;
  // *added tells which.
  BinaryTrie* Add(const Prefix& prefix, const Data& value, bool* added) {
    BinaryTrie* node = AddNode(prefix);
    CheckParentInvariant(node);
    *added = node->data_.empty();
    if (*added) node->data_.emplace(value);
    return node;
  }

  // The entry whose key equals prefix, or null.
  BinaryTrie* Find(const Prefix& prefix) const {
    const BinaryTrie* entry;
    FindLongestPrefixMatch(prefix, &entry);
    if (entry == nullptr || entry->prefix_.length() != prefix.length()) return nullptr;
    return const_cast<BinaryTrie*>(entry);
  }

  // The entry with the longest key that is a prefix of (or equal to)
  // prefix, or null.
  BinaryTrie* FindLongest(const Prefix& prefix) const {
    const BinaryTrie* entry;
    FindLongestPrefixMatch(prefix, &entry);
    return const_cast<BinaryTrie*>(entry);
  }

  // The first entry in pre-order, or null when the trie holds no data.
  BinaryTrie* GetFirst() const {
    if (!data_.empty()) return const_cast<BinaryTrie*>(this);
    return GetNext(this);
  }

  // The entry after node in pre-order, or null after the last.
  BinaryTrie* GetNext(const BinaryTrie* node) const {
    for (;;) {
      const BinaryTrie* next = node->children_[0];
      if (next == nullptr) next = node->children_[1];
      if (next == nullptr) next = BacktrackNextRight(node);
      if (next == nullptr) return nullptr;
      if (!next->data_.empty()) return const_cast<BinaryTrie*>(next);
      node = next;
    }
  }

  // Removes this entry's value. The node itself and its parent may be freed
  // (so neither may be used afterwards); the root is never freed.
  void Delete() {
    if (parent_ == nullptr || (children_[0] != nullptr && children_[1] != nullptr)) {
      data_.clear();
      return;
    }
    BinaryTrie* only_child = children_[0] != nullptr ? children_[0] : children_[1];
    if (only_child != nullptr) {
      ReplaceWith(only_child);
      return;
    }
    BinaryTrie* parent = parent_;
    ReplaceWith(nullptr);
    if (parent->data_.empty()) parent->Delete();
  }

  // The value; the node must hold one (a fatal check).
  const Data& data() const { return data_.value(); }
  Data& data() { return data_.value(); }
  const Prefix& prefix() const { return prefix_; }

 private:
  // The deepest node, of any kind, whose key is a prefix of prefix;
  // *node_with_data receives the deepest such node that holds data, or null.
  const BinaryTrie* FindLongestPrefixMatch(const Prefix& prefix,
                                           const BinaryTrie** node_with_data) const {
    CHECK(node_with_data);
    *node_with_data = nullptr;
    const int length = prefix.length();
    int common = 0;
    const BinaryTrie* node = GetRoot();
    for (;;) {
      const int node_length = node->prefix_.length();
      if (length < node_length) return node->parent_;
      // The bits above this node are known to agree: comparison starts
      // where the last one ended.
      const int start_length = common;
      const int end_length = node_length;
      VORL_BINARY_TRIE_ASSERT(0 <= start_length && start_length <= end_length);
      common = prefix.CommonLength(node->prefix_, start_length, end_length);
      if (common < node_length) return node->parent_;
      if (!node->data_.empty()) *node_with_data = node;
      if (common == length) return node;
      const BinaryTrie* child = node->children_[prefix.IsBitSet(node_length)];
      if (child == nullptr) return node;
      node = child;
    }
  }

  // The node whose key is prefix_to_add, created (with its glue node) when
  // missing.
  BinaryTrie* AddNode(const Prefix& prefix_to_add) {
    const BinaryTrie* unused;
    BinaryTrie* node = const_cast<BinaryTrie*>(FindLongestPrefixMatch(prefix_to_add, &unused));
    CHECK(node);
    if (node->prefix_.length() == prefix_to_add.length()) return node;
    CHECK(node->prefix_.length() < prefix_to_add.length());
    const bool bit = prefix_to_add.IsBitSet(node->prefix_.length());
    BinaryTrie* child = node->children_[bit];
    if (child == nullptr) {
      BinaryTrie* leaf = new BinaryTrie(prefix_to_add);
      node->SetChild(bit, leaf);
      return leaf;
    }
    const int start_length = node->prefix_.length();
    const int end_length = std::min(child->prefix_.length(), prefix_to_add.length());
    CHECK(0 <= start_length && start_length <= end_length);
    const int common_prefix_len = prefix_to_add.CommonLength(child->prefix_, start_length,
                                                             end_length);
    BinaryTrie* glue = new BinaryTrie(prefix_to_add);
    glue->prefix_.Shorten(common_prefix_len);
    node->SetChild(bit, glue);
    const bool is_child_bit_set = child->prefix_.IsBitSet(common_prefix_len);
    glue->SetChild(is_child_bit_set, child);
    if (common_prefix_len == prefix_to_add.length()) return glue;
    BinaryTrie* leaf = new BinaryTrie(prefix_to_add);
    VORL_BINARY_TRIE_ASSERT(prefix_to_add.IsBitSet(common_prefix_len) != is_child_bit_set);
    glue->SetChild(!is_child_bit_set, leaf);
    return leaf;
  }

  static void CheckParentInvariant(const BinaryTrie* node) {
    CHECK(node->parent_ == NULL ||
          (node->parent_->prefix_.length() < node->prefix_.length() &&
           node->prefix_.CommonLength(node->parent_->prefix_, 0,
                                      node->parent_->prefix_.length()) ==
               node->parent_->prefix_.length()));
  }

  // The first 1-child met climbing from node towards this node that is not
  // on the path climbed, or null.
  const BinaryTrie* BacktrackNextRight(const BinaryTrie* node) const {
    while (node != this) {
      CHECK(node->parent_);
      const BinaryTrie* right = node->parent_->children_[1];
      if (right != nullptr && right != node) return right;
      node = node->parent_;
    }
    return nullptr;
  }

  // Puts replacement (or nothing) in this node's place under its parent and
  // frees this node, but not the moved subtree.
  void ReplaceWith(BinaryTrie* replacement) {
    BinaryTrie* parent = parent_;
    parent->children_[parent->children_[1] == this ? 1 : 0] = replacement;
    if (replacement != nullptr) replacement->parent_ = parent;
    children_[0] = children_[1] = nullptr;
    delete this;
  }

  const BinaryTrie* GetRoot() const {
    const BinaryTrie* node = this;
    while (node->parent_ != nullptr) node = node->parent_;
    return node;
  }

  void SetChild(bool bit, BinaryTrie* child) {
    children_[bit] = child;
    if (child != nullptr) child->parent_ = this;
  }

  BinaryTrie* parent_;        // not owned; null for the root
  BinaryTrie* children_[2];   // owned; indexed by the bit at prefix_.length()
  Prefix prefix_;
  Optional data_;
};

#undef VORL_BINARY_TRIE_ASSERT

#endif  // UTIL_VORL_BINARY_TRIE_H_
