// vorl::IntrusiveHashMap<Key, T, Accessor, Hash, Eq>: a chained hash map
// over objects that the caller owns and that carry their own chain link.
// The map stores only T* bucket heads; inserting, finding and erasing never
// allocate per element.
//
//   struct Request {
//     uint64 GetKey() const { return id; }
//     Request* GetHashLink() const { return next; }
//     void SetHashLink(Request* n) { next = n; }
//     uint64 id;
//     Request* next;
//   };
//   vorl::IntrusiveHashMap<uint64, Request> active(4);   // 16 buckets
//   active.insert(request);
//   Request* r = active.erase(id);
//
// The Accessor reads an element's key and link, so one element can sit in
// several maps through several links. The default hash is the system's
// hash functor (the identity for integers), and for pointers the address
// shifted right by 3. The bucket
// count is a power of two that doubles (before the duplicate test) when an
// insert finds the element count at half the bucket count; it never
// shrinks. Heads are held in chunks of at most 131,072 pointers.
//
// An element must stay alive, and its link untouched by others, while it is
// linked. The map never touches an element on destruction. An iterator
// keeps its bucket index; after a doubling it may be stale, yet erasing
// through it still works.
//
// No lock: whoever shares a map serialises every access, reads included.
#ifndef UTIL_VORL_INTRUSIVE_HASH_MAP_H_
#define UTIL_VORL_INTRUSIVE_HASH_MAP_H_

#include <stdint.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "base/logging.h"
#include "base/macros.h"
#include "util/hash/hash_functors.h"

namespace vorl {

// Test seam: reads the bucket count, threshold and chunk layout of a map.
class IntrusiveHashMapPeer;

// Forwards to the element's own GetKey(), GetHashLink() and SetHashLink().
template <typename Key, typename T>
struct IntrusiveHashMapDefaultAccessor {
  decltype(auto) GetKey(const T& value) const { return value.GetKey(); }
  T* GetHashLink(const T* value) const { return value->GetHashLink(); }
  void SetHashLink(T* value, T* next) const { value->SetHashLink(next); }
};

// Pointer keys hash as their address without its always-zero low three
// bits; other keys with the system's default hash functor (the identity for
// integers).
template <typename Key>
struct IntrusiveHashDefaultHash : __gnu_cxx::hash<Key> {};
template <typename P>
struct IntrusiveHashDefaultHash<P*> {
  uint64_t operator()(const P* key) const {
    return reinterpret_cast<uintptr_t>(key) >> 3;
  }
};

template <typename Key, typename T,
          typename Accessor = IntrusiveHashMapDefaultAccessor<Key, T>,
          typename Hash = IntrusiveHashDefaultHash<Key>,
          typename Eq = std::equal_to<Key>>
class IntrusiveHashMap {
  class ChunkedVector;
  template <bool kConst>
  class Iterator;

 public:
  typedef Key key_type;
  typedef T* value_type;
  typedef Iterator<false> iterator;
  typedef Iterator<true> const_iterator;

  // 2^bucket_exponent buckets; the first doubling comes when the element
  // count reaches half of them.
  explicit IntrusiveHashMap(int bucket_exponent, const Accessor& accessor = Accessor(),
                            const Hash& hash = Hash(), const Eq& eq = Eq())
      : accessor_(accessor), hash_(hash), eq_(eq), bucket_exponent_(bucket_exponent) {
    num_elements_ = 0;
    const int64_t n = int64_t{1} << bucket_exponent;
    threshold_ = static_cast<int32_t>(static_cast<float>(n) * 0.5f);
    buckets_.Reset(n);
    mask_ = static_cast<uint32_t>(n - 1);
  }
  IntrusiveHashMap(const IntrusiveHashMap&) = delete;
  IntrusiveHashMap& operator=(const IntrusiveHashMap&) = delete;

  // Links value unless an element with an equal key is linked already; the
  // iterator designates the element linked under that key, the bool tells
  // whether it is value.
  std::pair<iterator, bool> insert(T* value) {
    if (num_elements_ >= threshold_) Extend();
    const std::pair<iterator, bool> result = InternalInsert(&buckets_, mask_, value);
    if (result.second) ++num_elements_;
    return result;
  }

  iterator find(const Key& key) {
    const int b = Bucket(key);
    T* v = buckets_.Get(b);
    while (v != nullptr && !eq_(accessor_.GetKey(*v), key)) v = accessor_.GetHashLink(v);
    return v != nullptr ? CreateIterator(b, v) : end();
  }
  const_iterator find(const Key& key) const {
    const int b = Bucket(key);
    const T* v = buckets_.Get(b);
    while (v != nullptr && !eq_(accessor_.GetKey(*v), key)) v = accessor_.GetHashLink(v);
    return v != nullptr ? CreateConstIterator(b, v) : end();
  }

  // Unlinks and returns the element with that key, or returns null.
  T* erase(const Key& key);
  // Unlinks that very element; false when it is not linked here.
  bool erase(T* value);
  // Unlinks the iterator's element and returns it; works through an
  // iterator made before a doubling.
  T* erase(const iterator& iter);

  iterator begin() {
    for (int b = 0; b < bucket_count(); ++b) {
      if (T* head = buckets_.Get(b)) return CreateIterator(b, head);
    }
    return end();
  }
  const_iterator begin() const {
    for (int b = 0; b < bucket_count(); ++b) {
      if (const T* head = buckets_.Get(b)) return CreateConstIterator(b, head);
    }
    return end();
  }
  iterator end() { return CreateIterator(bucket_count(), nullptr); }
  const_iterator end() const { return CreateConstIterator(bucket_count(), nullptr); }

  int size() const { return num_elements_; }
  bool empty() const { return num_elements_ == 0; }

  void swap(IntrusiveHashMap& other) {
    using std::swap;
    swap(accessor_, other.accessor_);
    swap(hash_, other.hash_);
    swap(eq_, other.eq_);
    swap(num_elements_, other.num_elements_);
    swap(threshold_, other.threshold_);
    swap(mask_, other.mask_);
    buckets_.Swap(&other.buckets_);
    swap(bucket_exponent_, other.bucket_exponent_);
  }

 private:
  // A fixed-length array of heads, in chunks of kChunkSize entries: one
  // array when it fits, else a first chunk plus a table of further ones.
  class ChunkedVector {
   public:
    static constexpr int64_t kChunkSize = 131072;

    ChunkedVector() : size_(0), first_(nullptr), rest_(nullptr) {}
    ChunkedVector(const ChunkedVector&) = delete;
    ChunkedVector& operator=(const ChunkedVector&) = delete;
    ~ChunkedVector() { Clear(); }

    // n null heads.
    void Reset(int64_t n);
    void Clear();
    int size() const { return static_cast<int>(size_); }
    int RestSize() const {
      return size_ <= kChunkSize ? 0 : static_cast<int>((size_ - kChunkSize - 1) / kChunkSize + 1);
    }
    T* Get(int index) const { return *Slot(index); }
    T** GetMutable(int index) { return Slot(index); }
    void Swap(ChunkedVector* other) {
      std::swap(size_, other->size_);
      std::swap(first_, other->first_);
      std::swap(rest_, other->rest_);
    }

   private:
    T** Slot(int index) const {
      CHECK_GE(index, 0);
      CHECK_LT(index, size_);
      if (index < kChunkSize) return &first_[index];
      return &rest_[(index - kChunkSize) / kChunkSize][index % kChunkSize];
    }

    int64_t size_;
    T** first_;
    T*** rest_;  // RestSize() chunks, or null
  };

  // Position (map, bucket, element); the element is null at the end.
  template <bool kConst>
  class Iterator {
   public:
    typedef std::conditional_t<kConst, const IntrusiveHashMap, IntrusiveHashMap> Table;
    typedef std::conditional_t<kConst, const T, T> Element;

    Iterator()
      requires kConst
    {}

    Element& operator*() const {
      CHECK(value);
      return *value;
    }
    Element* operator->() const {
      CHECK(value);
      return value;
    }
    Iterator& operator++() {
      value = table->accessor_.GetHashLink(value);
      while (value == nullptr) {
        if (++bucket >= table->bucket_count()) break;
        value = table->buckets_.Get(bucket);
      }
      return *this;
    }
    bool operator==(const Iterator& i2) const {
      CHECK(table == i2.table);
      return bucket == i2.bucket && value == i2.value;
    }
    bool operator!=(const Iterator& i2) const { return !(*this == i2); }

   private:
    friend class IntrusiveHashMap;
    Iterator(Table* t, int b, Element* v) : table(t), bucket(b), value(v) {}

    Table* table;
    int bucket;
    Element* value;
  };

  int bucket_count() const { return static_cast<int>(mask_) + 1; }
  int Bucket(const Key& key) const { return static_cast<int>(hash_(key) & mask_); }

  iterator CreateIterator(int bucket, T* value) { return iterator(this, bucket, value); }
  const_iterator CreateConstIterator(int bucket, const T* value) const {
    return const_iterator(this, bucket, value);
  }

  // Links value at the front of its chain in buckets (of mask + 1 heads)
  // unless an equal key is there.
  std::pair<iterator, bool> InternalInsert(ChunkedVector* buckets, uint32_t mask, T* value) {
    const auto& key = accessor_.GetKey(*value);
    const int b = static_cast<int>(hash_(key) & mask);
    T** head = buckets->GetMutable(b);
    for (T* v = *head; v != nullptr; v = accessor_.GetHashLink(v)) {
      if (eq_(accessor_.GetKey(*v), key)) return std::make_pair(CreateIterator(b, v), false);
    }
    accessor_.SetHashLink(value, *head);
    *head = value;
    return std::make_pair(CreateIterator(b, value), true);
  }

  ATTRIBUTE_NOINLINE void Extend();

  friend class IntrusiveHashMapPeer;

  [[no_unique_address]] Accessor accessor_;
  [[no_unique_address]] Hash hash_;
  [[no_unique_address]] Eq eq_;
  int32_t num_elements_;
  int32_t threshold_;  // (int)(bucket count * 0.5f)
  uint32_t mask_;      // bucket count - 1
  ChunkedVector buckets_;
  int32_t bucket_exponent_;
};

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
T* IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::erase(const Key& key) {
  T** slot = buckets_.GetMutable(Bucket(key));
  T* v = *slot;
  if (v == nullptr) return nullptr;
  if (eq_(accessor_.GetKey(*v), key)) {
    *slot = accessor_.GetHashLink(v);
  } else {
    T* prev = v;
    for (v = accessor_.GetHashLink(prev); v != nullptr;
         prev = v, v = accessor_.GetHashLink(v)) {
      if (eq_(accessor_.GetKey(*v), key)) break;
    }
    if (v == nullptr) return nullptr;
    accessor_.SetHashLink(prev, accessor_.GetHashLink(v));
  }
  --num_elements_;
  return v;
}

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
bool IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::erase(T* value) {
  T** slot = buckets_.GetMutable(Bucket(accessor_.GetKey(*value)));
  T* v = *slot;
  if (v == nullptr) return false;
  if (v == value) {
    *slot = accessor_.GetHashLink(v);
  } else {
    T* prev = v;
    for (v = accessor_.GetHashLink(prev); v != nullptr && v != value;
         prev = v, v = accessor_.GetHashLink(v)) {
    }
    if (v == nullptr) return false;
    accessor_.SetHashLink(prev, accessor_.GetHashLink(v));
  }
  --num_elements_;
  return true;
}

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
T* IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::erase(const iterator& iter) {
  T** slot = buckets_.GetMutable(iter.bucket);
  T* v = *slot;
  if (v == iter.value) {
    *slot = accessor_.GetHashLink(v);
    --num_elements_;
    return iter.value;
  }
  T* prev = v;
  while (prev != nullptr) {
    v = accessor_.GetHashLink(prev);
    if (v == iter.value) {
      accessor_.SetHashLink(prev, accessor_.GetHashLink(v));
      --num_elements_;
      return iter.value;
    }
    prev = v;
  }
  // The bucket index went stale (the table doubled since the iterator was
  // made): find the element by its key.
  CHECK(erase(iter.value));
  return iter.value;
}

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
void IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::Extend() {
  const int new_exponent = bucket_exponent_ + 1;
  const int64_t n = int64_t{1} << new_exponent;
  ChunkedVector fresh;
  fresh.Reset(n);
  const uint32_t new_mask = static_cast<uint32_t>(n - 1);
  const iterator last = end();
  for (iterator it = begin(); it != last;) {
    T* value = it.value;
    ++it;  // before the element's link is rewritten
    InternalInsert(&fresh, new_mask, value);
  }
  bucket_exponent_ = new_exponent;
  buckets_.Swap(&fresh);
  mask_ = new_mask;
  threshold_ = static_cast<int32_t>(static_cast<float>(n) * 0.5f);
}

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
void IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::ChunkedVector::Reset(int64_t n) {
  Clear();
  size_ = n;
  if (n <= kChunkSize) {
    first_ = new T*[static_cast<size_t>(n)]();
    return;
  }
  first_ = new T*[kChunkSize]();
  const int rest_size = RestSize();
  rest_ = new T**[static_cast<size_t>(rest_size)];
  int i = 0;
  for (int64_t remaining = n - kChunkSize; remaining > 0; ++i) {
    const int64_t length = remaining < kChunkSize ? remaining : kChunkSize;
    rest_[i] = new T*[static_cast<size_t>(length)]();
    remaining -= length;
  }
  CHECK_EQ(i, rest_size);
}

template <typename Key, typename T, typename Accessor, typename Hash, typename Eq>
void IntrusiveHashMap<Key, T, Accessor, Hash, Eq>::ChunkedVector::Clear() {
  delete[] first_;
  const int rest_size = RestSize();
  for (int i = 0; i < rest_size; ++i) delete[] rest_[i];
  delete[] rest_;
  size_ = 0;
  first_ = nullptr;
  rest_ = nullptr;
}

}  // namespace vorl

#endif  // UTIL_VORL_INTRUSIVE_HASH_MAP_H_
