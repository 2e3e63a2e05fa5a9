// A trie over sequences of string components (for example host-name
// labels): each component leads one level down, and every level can carry
// a value. A level keeps its children in a small sorted vector and switches
// to a CompactTrie index when its 32nd child arrives.
//
//   vorl::ClassStreamTrie<Rules> trie;
//   trie.LookupOrInsertValueAtLeaf(rules, {"com", "example"});
//   trie.Finalize();
//   const auto* level = trie.AdvanceToNextLevel("com");
//   if (level != nullptr) Use(level->Value());
//
// A default-constructed value means "no value". Built on one thread, then
// finalized; afterwards any number of threads may walk it (walking only
// reads). No path may be added after Finalize.
#ifndef UTIL_VORL_STREAM_TRIE_H_
#define UTIL_VORL_STREAM_TRIE_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "strings/stringpiece.h"
#include "util/vorl/compacttrie.h"

namespace vorl {

// The value policy of plain values: the null value is a default-constructed
// V, and deleting a value does nothing.
template <typename V>
struct StreamTrieDefaultConstructedValue {
  static V Null() { return V(); }
  static void Delete(const V&) {}
};

// One level of a stream trie (the root included); owns its subtree.
template <typename V, typename ValuePolicy>
class StreamTrieImpl {
 public:
  typedef CompactTrie<StreamTrieImpl*, false> NextLevelTrie;
  typedef std::vector<std::pair<std::string, StreamTrieImpl*>> NextLevelVector;

  StreamTrieImpl()
      : value_(ValuePolicy::Null()), next_level_trie_(nullptr), next_level_vector_(nullptr) {}
  ~StreamTrieImpl() { Clear(); }

  StreamTrieImpl(const StreamTrieImpl&) = delete;
  StreamTrieImpl& operator=(const StreamTrieImpl&) = delete;

  // Deletes the subtree and the child container and resets the value.
  void Clear();

  const V& Value() const { return value_; }

  // The child level for component, or null.
  const StreamTrieImpl* AdvanceToNextLevel(StringPiece component) const;

  // Creates the missing levels of path and stores value at the last one
  // unless it has a value already; returns the last level's value. value
  // must not be the null value.
  V* LookupOrInsertValueAtLeaf(const V& value, const std::vector<StringPiece>& path) {
    StreamTrieImpl* final = LookupInternal(value, path);
    if (final->value_ == ValuePolicy::Null()) final->value_ = value;
    return &final->value_;
  }

  // As LookupOrInsertValueAtLeaf; false (and value handed to the policy's
  // Delete) when the last level had a value already.
  bool InsertValueAtLeaf(const V& value, const std::vector<StringPiece>& path) {
    StreamTrieImpl* final = LookupInternal(value, path);
    if (final->value_ == ValuePolicy::Null()) {
      final->value_ = value;
      return true;
    }
    ValuePolicy::Delete(value);
    return false;
  }

  // Compacts the whole subtree; the last change made to it.
  void Finalize();

  // True while the children are kept in the sorted vector.
  bool uses_vector() const { return next_level_vector_ != nullptr; }
  // True once the children are kept in the compact trie index.
  bool uses_trie() const { return next_level_trie_ != nullptr; }

 private:
  // Orders a (component, level) pair before a component.
  struct LessThan {
    bool operator()(const std::pair<std::string, StreamTrieImpl*>& entry,
                    StringPiece component) const {
      return StringPiece(entry.first) < component;
    }
  };

  StreamTrieImpl* LookupInternal(const V& value, const std::vector<StringPiece>& path) {
    CHECK(value != ValuePolicy::Null());
    StreamTrieImpl* final = WalkAndAddPath(this, path);
    CHECK(final != NULL);
    return final;
  }

  static StreamTrieImpl* WalkAndAddPath(StreamTrieImpl* here,
                                        const std::vector<StringPiece>& path);
  void ConditionallyReplaceVectorWithTrie();

  V value_;
  NextLevelTrie* next_level_trie_;
  NextLevelVector* next_level_vector_;
};

// The stream trie of plain values; the object is the root level.
template <typename V>
class ClassStreamTrie : public StreamTrieImpl<V, StreamTrieDefaultConstructedValue<V>> {};

template <typename V, typename ValuePolicy>
void StreamTrieImpl<V, ValuePolicy>::Clear() {
  if (next_level_vector_ != nullptr) {
    for (auto& entry : *next_level_vector_) delete entry.second;
    delete next_level_vector_;
    next_level_vector_ = nullptr;
  }
  if (next_level_trie_ != nullptr) {
    for (typename NextLevelTrie::MutableTraverseIterator it = next_level_trie_->MutableTraverse();
         !it.Done(); it.Next()) {
      delete *it.MutableValue();
    }
    delete next_level_trie_;
    next_level_trie_ = nullptr;
  }
  ValuePolicy::Delete(value_);
  value_ = ValuePolicy::Null();
}

template <typename V, typename ValuePolicy>
const StreamTrieImpl<V, ValuePolicy>* StreamTrieImpl<V, ValuePolicy>::AdvanceToNextLevel(
    StringPiece component) const {
  if (next_level_vector_ != nullptr) {
    auto it = std::lower_bound(next_level_vector_->begin(), next_level_vector_->end(),
                               component, LessThan());
    if (it == next_level_vector_->end() || StringPiece(it->first) != component) return nullptr;
    return it->second;
  }
  if (next_level_trie_ != nullptr) {
    StreamTrieImpl* child = nullptr;
    if (next_level_trie_->GetValue(component, &child)) return child;
  }
  return nullptr;
}

template <typename V, typename ValuePolicy>
StreamTrieImpl<V, ValuePolicy>* StreamTrieImpl<V, ValuePolicy>::WalkAndAddPath(
    StreamTrieImpl* here, const std::vector<StringPiece>& path) {
  for (const StringPiece& component : path) {
    CHECK(here != NULL);
    if (here->next_level_vector_ == nullptr && here->next_level_trie_ == nullptr) {
      here->next_level_vector_ = new NextLevelVector;
    }
    if (here->next_level_vector_ != nullptr) {
      NextLevelVector* vec = here->next_level_vector_;
      auto it = std::lower_bound(vec->begin(), vec->end(), component, LessThan());
      if (it == vec->end() || StringPiece(it->first) != component) {
        StreamTrieImpl* level = new StreamTrieImpl;
        vec->insert(it, std::make_pair(component.as_string(), level));
        here->ConditionallyReplaceVectorWithTrie();
        here = level;
      } else {
        here = it->second;
      }
    } else {
      StreamTrieImpl* child = nullptr;
      if (here->next_level_trie_->GetValue(component, &child)) {
        here = child;
      } else {
        StreamTrieImpl* level = new StreamTrieImpl;
        here->next_level_trie_->AddKeyValue(component, level);
        here = level;
      }
    }
  }
  CHECK(here != NULL);
  return here;
}

template <typename V, typename ValuePolicy>
void StreamTrieImpl<V, ValuePolicy>::ConditionallyReplaceVectorWithTrie() {
  CHECK(next_level_vector_ != NULL && next_level_trie_ == NULL);
  if (next_level_vector_->size() <= 31) return;
  next_level_trie_ = new NextLevelTrie(nullptr);
  for (const auto& entry : *next_level_vector_) {
    next_level_trie_->AddKeyValue(entry.first, entry.second);
  }
  delete next_level_vector_;
  next_level_vector_ = nullptr;
}

template <typename V, typename ValuePolicy>
void StreamTrieImpl<V, ValuePolicy>::Finalize() {
  if (next_level_vector_ != nullptr) {
    for (auto& entry : *next_level_vector_) entry.second->Finalize();
    std::sort(next_level_vector_->begin(), next_level_vector_->end());
  } else if (next_level_trie_ != nullptr) {
    for (typename NextLevelTrie::MutableTraverseIterator it = next_level_trie_->MutableTraverse();
         !it.Done(); it.Next()) {
      (*it.MutableValue())->Finalize();
    }
    next_level_trie_->Finalize();
  }
}

}  // namespace vorl

#endif  // UTIL_VORL_STREAM_TRIE_H_
