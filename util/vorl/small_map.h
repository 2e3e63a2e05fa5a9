// small_map<NormalMap, kArraySize>: a map that keeps up to kArraySize
// entries in an inline array, found by linear search, and builds the full
// map (a hash map or an ordered map) in the same storage only when one
// more distinct key arrives:
//
//   small_map<std::unordered_map<uint64, StreamContext*>, 4> streams;
//   streams[id] = context;            // no allocation up to 4 keys
//   auto it = streams.find(id);
//
// Array mode iterates in slot order: insertion order, except that erasing
// moves the last entry into the hole. Once the full map is in use the map
// stays in use, even when erased down to nothing; only clear() returns to
// the array. Converting moves every entry, so an insertion that converts
// invalidates iterators and references. map() on an array-mode map fails
// an assertion. Not thread-safe: the owner serialises every call.
#ifndef UTIL_VORL_SMALL_MAP_H_
#define UTIL_VORL_SMALL_MAP_H_

#include <assert.h>
#include <stddef.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "util/vorl/manual_constructor.h"

namespace small_map_internal {

template <typename M, typename = void>
struct has_key_equal : std::false_type {};
template <typename M>
struct has_key_equal<M, std::void_t<typename M::key_equal>> : std::true_type {};

}  // namespace small_map_internal

// The key equality of array mode: the key type's == for a map with an
// equality of its own (a hash map); for an ordered map, two keys neither
// of which orders before the other.
template <typename M, bool kHasKeyEqual = small_map_internal::has_key_equal<M>::value>
struct select_equal_key {
  using equal_key = std::equal_to<typename M::key_type>;
};
template <typename M>
struct select_equal_key<M, false> {
  struct equal_key {
    bool operator()(const typename M::key_type& a, const typename M::key_type& b) const {
      typename M::key_compare less;
      if (less(a, b)) return false;
      return !less(b, a);
    }
  };
};

// Builds the full map in place.
template <typename M>
struct small_map_default_init {
  void operator()(ManualConstructor<M>* map) const { map->Init(); }
};

template <typename NormalMap, int kArraySize = 4,
          typename EqualKey = typename select_equal_key<NormalMap>::equal_key,
          typename MapInit = small_map_default_init<NormalMap>>
class small_map {
  static_assert(kArraySize > 0, "small_map needs an array of at least one entry");

 public:
  using key_type = typename NormalMap::key_type;
  using data_type = typename NormalMap::mapped_type;
  using mapped_type = typename NormalMap::mapped_type;
  using value_type = typename NormalMap::value_type;
  using size_type = size_t;

  // An array slot in array mode, a map position in map mode.
  template <bool kConst>
  class iterator_impl {
    using Slot = std::conditional_t<kConst, const ManualConstructor<value_type>,
                                    ManualConstructor<value_type>>;
    using MapIterator = std::conditional_t<kConst, typename NormalMap::const_iterator,
                                           typename NormalMap::iterator>;
    using Value = std::conditional_t<kConst, const value_type, value_type>;

   public:
    iterator_impl() : array_iter_(nullptr) {}
    // An iterator converts to a const iterator.
    iterator_impl(const iterator_impl<false>& other)  // NOLINT
        : array_iter_(other.array_iter_), hash_iter_(other.hash_iter_) {}

    Value& operator*() const { return array_iter_ != nullptr ? **array_iter_ : *hash_iter_; }
    Value* operator->() const { return array_iter_ != nullptr ? array_iter_->get() : &*hash_iter_; }
    iterator_impl& operator++() {
      if (array_iter_ != nullptr) {
        ++array_iter_;
      } else {
        ++hash_iter_;
      }
      return *this;
    }
    iterator_impl operator++(int) {
      iterator_impl old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator_impl& other) const {
      if (array_iter_ != nullptr || other.array_iter_ != nullptr) {
        return array_iter_ == other.array_iter_;
      }
      return hash_iter_ == other.hash_iter_;
    }
    bool operator!=(const iterator_impl& other) const { return !(*this == other); }

   private:
    friend class small_map;
    friend class iterator_impl<true>;
    explicit iterator_impl(Slot* slot) : array_iter_(slot) {}
    explicit iterator_impl(const MapIterator& it) : array_iter_(nullptr), hash_iter_(it) {}

    Slot* array_iter_;  // null in map mode
    MapIterator hash_iter_;
  };
  using iterator = iterator_impl<false>;
  using const_iterator = iterator_impl<true>;

  small_map() : size_(0) {}
  small_map(const small_map& src) { InitFrom(src); }
  small_map& operator=(const small_map&) = delete;
  ~small_map() { Destroy(); }

  std::pair<iterator, bool> insert(const value_type& v) { return InsertInternal(v); }
  std::pair<iterator, bool> insert(value_type&& v) { return InsertInternal(std::move(v)); }

  // The key's value, inserted value-initialised when absent.
  data_type& operator[](const key_type& key) {
    if (!using_full_map()) {
      for (int i = size_ - 1; i >= 0; --i) {
        if (equal_(array_[i]->first, key)) return array_[i]->second;
      }
      if (size_ < kArraySize) {
        array_[size_].Init(key, data_type());
        return array_[size_++]->second;
      }
      ConvertToRealMap();
    }
    return (*map_)[key];
  }

  iterator find(const key_type& key) {
    if (using_full_map()) return iterator(map_->find(key));
    for (int i = 0; i < size_; ++i) {
      if (equal_(array_[i]->first, key)) return iterator(&array_[i]);
    }
    return iterator(&array_[size_]);
  }
  const_iterator find(const key_type& key) const {
    if (using_full_map()) return const_iterator(map_->find(key));
    for (int i = 0; i < size_; ++i) {
      if (equal_(array_[i]->first, key)) return const_iterator(&array_[i]);
    }
    return const_iterator(&array_[size_]);
  }
  size_type count(const key_type& key) const { return find(key) == end() ? 0 : 1; }

  // Removes the entry at position, which must be an entry of this map.
  void erase(const iterator& position) {
    if (using_full_map()) {
      map_->erase(position.hash_iter_);
      return;
    }
    const int i = static_cast<int>(position.array_iter_ - array_);
    array_[i].Destroy();
    --size_;
    if (i != size_) {
      array_[i].Init(*array_[size_]);
      array_[size_].Destroy();
    }
  }

  // Removes everything and returns to array mode.
  void clear() {
    Destroy();
    size_ = 0;
  }

  int size() const { return using_full_map() ? static_cast<int>(map_->size()) : size_; }
  bool empty() const { return using_full_map() ? map_->empty() : size_ == 0; }

  iterator begin() { return using_full_map() ? iterator(map_->begin()) : iterator(&array_[0]); }
  iterator end() { return using_full_map() ? iterator(map_->end()) : iterator(&array_[size_]); }
  const_iterator begin() const {
    return using_full_map() ? const_iterator(map_->begin()) : const_iterator(&array_[0]);
  }
  const_iterator end() const {
    return using_full_map() ? const_iterator(map_->end()) : const_iterator(&array_[size_]);
  }

  bool using_full_map() const { return size_ < 0; }
  // The full map; only in map mode.
  NormalMap* map() {
    CheckUsingFullMap(__PRETTY_FUNCTION__);
    return map_.get();
  }
  const NormalMap* map() const {
    CheckUsingFullMap(__PRETTY_FUNCTION__);
    return map_.get();
  }

 private:
  void CheckUsingFullMap(const char* function) const {
    if (!using_full_map()) __assert_fail("using_full_map()", "util/vorl/small_map", __LINE__, function);
  }

  template <typename V>
  std::pair<iterator, bool> InsertInternal(V&& v) {
    if (!using_full_map()) {
      for (int i = 0; i < size_; ++i) {
        if (equal_(array_[i]->first, v.first)) return {iterator(&array_[i]), false};
      }
      if (size_ < kArraySize) {
        array_[size_].Init(std::forward<V>(v));
        return {iterator(&array_[size_++]), true};
      }
      ConvertToRealMap();
    }
    auto [it, inserted] = map_->insert(std::forward<V>(v));
    return {iterator(it), inserted};
  }

  // Moves the full array, in slot order, into a newly built full map.
  void ConvertToRealMap() {
    ManualConstructor<value_type> temp[kArraySize];
    for (int i = 0; i < kArraySize; ++i) {
      temp[i].Init(std::move(*array_[i]));
      array_[i].Destroy();
    }
    size_ = -1;
    functor_(&map_);
    for (int i = 0; i < kArraySize; ++i) {
      map_->insert(std::move(*temp[i]));
      temp[i].Destroy();
    }
  }

  void InitFrom(const small_map& src) {
    size_ = src.size_;
    if (src.using_full_map()) {
      functor_(&map_);
      *map_ = *src.map_;
    } else {
      for (int i = 0; i < size_; ++i) array_[i].Init(*src.array_[i]);
    }
  }

  void Destroy() {
    if (using_full_map()) {
      map_.Destroy();
    } else {
      for (int i = 0; i < size_; ++i) array_[i].Destroy();
    }
  }

  int size_;  // entries in the array, or -1 once the full map is in use
  [[no_unique_address]] MapInit functor_;
  [[no_unique_address]] EqualKey equal_;
  union {
    ManualConstructor<value_type> array_[kArraySize];
    ManualConstructor<NormalMap> map_;
  };
};

#endif  // UTIL_VORL_SMALL_MAP_H_
