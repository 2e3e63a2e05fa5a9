// Interned tag texts: an UnsafeSharedStringTable keeps one copy of each
// distinct text, and an UnsafeSharedString is a counted handle to it. The
// copy lives while handles point at it; the last handle removes and frees
// it. Handles compare by identity.
//
//   UnsafeSharedStringTable table;                  // under the owner's lock
//   UnsafeSharedString a = table.Intern("method");
//   UnsafeSharedString b = table.Intern("method");  // a == b, one copy
//   int64 bytes = table.BytesUsed();
//
// Texts are told apart by their 64-bit hash alone (pre_hashed_string.h):
// interning a text whose hash equals an interned text's yields that text's
// object.
//
// "Unsafe": nothing here synchronises and the counts are plain integers. A
// table, its strings and every handle into it are used under one lock held
// by the caller, and the table must outlive every handle. A default
// handle points at one shared, never counted empty object, which
// UnsafeSharedString::StaticInit() (run first by the stats context's
// module initialiser) creates.
#ifndef STATS_RAVLIN_UTIL_UNSAFE_SHARED_STRING_H_
#define STATS_RAVLIN_UTIL_UNSAFE_SHARED_STRING_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "base/integral_types.h"
#include "stats/ravlin/util/counting_allocator.h"
#include "stats/ravlin/util/pre_hashed_string.h"
#include "stats/ravlin/util/unsafe_shared_ptr.h"
#include "strings/stringpiece.h"
#include "util/vorl/dense_hash_set.h"

namespace stats_ravlin {
namespace util {

class UnsafeSharedStringTable;

namespace internal {

// One interned text: a single malloc block of length + 25 bytes, the
// fields below followed by the text and a NUL byte.
class UnsafeSharedStringData {
 public:
  UnsafeSharedStringData(const UnsafeSharedStringData&) = delete;
  UnsafeSharedStringData& operator=(const UnsafeSharedStringData&) = delete;

  // Nothing at all for the shared empty object (no table).
  void IncRef() {
    if (table_ != nullptr) ++refcount_;
  }
  // The last reference removes the object from its table and frees it.
  void DecRef();

  int32 refcount() const { return refcount_; }
  uint32 length() const { return length_; }
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  uint64 hash64() const { return hash_; }
  StringPiece AsStringPiece() const { return StringPiece(data(), length_); }
  // Verifies the hash again (fatal on a mismatch).
  PreHashedStringPiece AsPreHashedStringPiece() const {
    return PreHashedStringPiece(AsStringPiece(), hash_);
  }

  // Creates the shared empty object once; returns it.
  static UnsafeSharedStringData* StaticInit();
  // The shared empty object; fatal before StaticInit.
  static UnsafeSharedStringData* empty_obj();

  // The size of the block of a text of this length.
  static size_t BlockSize(size_t length) { return length + 25; }

 private:
  friend class util::UnsafeSharedStringTable;

  UnsafeSharedStringData(StringPiece text, uint64 hash, UnsafeSharedStringTable* table);
  // A new block holding the text; reference count 0.
  static UnsafeSharedStringData* New(StringPiece text, uint64 hash,
                                     UnsafeSharedStringTable* table);
  static void Free(UnsafeSharedStringData* data);
  static void CreateEmptyObject();

  int32 refcount_;
  uint32 length_;
  uint64 hash_;                     // taken from the piece it was made from
  UnsafeSharedStringTable* table_;  // null only for the shared empty object

  static UnsafeSharedStringData* empty_obj_;  // written once, at start-up
};

}  // namespace internal

class UnsafeSharedString {
 public:
  // The shared empty object.
  UnsafeSharedString() : ptr_(internal::UnsafeSharedStringData::empty_obj()) {}
  explicit UnsafeSharedString(internal::UnsafeSharedStringData* data) : ptr_(data) {}
  UnsafeSharedString(const UnsafeSharedString& other) = default;
  UnsafeSharedString(UnsafeSharedString&& other) = default;
  UnsafeSharedString& operator=(const UnsafeSharedString& other) = default;
  UnsafeSharedString& operator=(UnsafeSharedString&& other) = default;

  // Identity of the interned objects.
  bool operator==(const UnsafeSharedString& other) const { return ptr_ == other.ptr_; }
  bool operator!=(const UnsafeSharedString& other) const { return ptr_ != other.ptr_; }

  uint64 hash64() const { return ptr_->hash64(); }
  StringPiece AsStringPiece() const { return ptr_->AsStringPiece(); }
  PreHashedStringPiece AsPreHashedStringPiece() const { return ptr_->AsPreHashedStringPiece(); }
  std::string ToString() const { return AsStringPiece().ToString(); }

  internal::UnsafeSharedStringData* data() const { return ptr_.get(); }

  static void StaticInit();

 private:
  UnsafeSharedPtr<internal::UnsafeSharedStringData> ptr_;
};

class UnsafeSharedStringTable {
 public:
  using Data = internal::UnsafeSharedStringData;

  // Hash and equality of the set. Between two stored objects equality is
  // identity or equal bytes; against a piece it is equal hashes.
  struct TableHash {
    using is_transparent = void;
    size_t operator()(const Data* data) const { return data->hash64(); }
    size_t operator()(const PreHashedStringPiece& piece) const { return piece.hash64(); }
  };
  struct TableEq {
    using is_transparent = void;
    bool operator()(const Data* a, const Data* b) const;
    bool operator()(const Data* data, const PreHashedStringPiece& piece) const {
      return !IsEmptyOrDeletedKey(data) && data->hash64() == piece.hash64();
    }
  };
  // The set's empty-slot (0) and deleted-slot (1) pointer values.
  static bool IsEmptyOrDeletedKey(const Data* data) {
    return reinterpret_cast<uintptr_t>(data) <= 1;
  }

  UnsafeSharedStringTable();
  // Releases the set only: every handle into the table must be gone.
  ~UnsafeSharedStringTable() = default;
  UnsafeSharedStringTable(const UnsafeSharedStringTable&) = delete;
  UnsafeSharedStringTable& operator=(const UnsafeSharedStringTable&) = delete;

  UnsafeSharedString Intern(StringPiece text);
  UnsafeSharedString Intern(const char* text) { return Intern(StringPiece(text)); }
  UnsafeSharedString Intern(const PreHashedStringPiece& text);

  // Calls fn with every interned text, in the set's order.
  void ForEach(const std::function<void(StringPiece)>& fn) const;

  // The estimated blocks of the strings plus the set's own memory.
  int64 BytesUsed() const;

 private:
  friend class internal::UnsafeSharedStringData;

  Data* NewData(const PreHashedStringPiece& text);
  // Called by the last DecRef.
  void Remove(Data* data);

  int64 bytes_ = 0;  // estimated sizes of the blocks of the interned strings
  dense_hash_set<Data*, TableHash, TableEq, CountingAllocator<Data*>> strings_;
};

}  // namespace util
}  // namespace stats_ravlin

#endif  // STATS_RAVLIN_UTIL_UNSAFE_SHARED_STRING_H_
