// proto2::UnknownFieldSet: the fields a message read from the wire but
// whose numbers (or wire types) its type does not know, kept in order so
// that they survive parse, merge, copy and re-serialisation unchanged.
//
//   UnknownFieldSet set;
//   set.AddVarint(1, 150);
//   set.AddLengthDelimited(2, "abc");
//   for (int i = 0; i < set.field_count(); ++i) ... set.field(i) ...
//
// A length-delimited value may be held as a Cord (message-set items of
// unknown type). Readers that need a string convert it once, under a
// per-field lock kept in the field's state word; readers that can use the
// Cord (sizing, serialising, copying) lock it for the read. So const
// operations may run on one set from any number of threads at once; any
// change needs the set to itself. A set never uses arenas.
#ifndef NET_PROTO2_PUBLIC_UNKNOWN_FIELD_SET_H_
#define NET_PROTO2_PUBLIC_UNKNOWN_FIELD_SET_H_

#include <string>
#include <vector>

#include "base/atomicops.h"
#include "base/integral_types.h"
#include "base/logging.h"

class Cord;

namespace proto2 {

namespace io {
class CodedInputStream;
class CodedOutputStream;
class ZeroCopyInputStream;
}  // namespace io

class UnknownFieldSet;

// One unknown field: its number, kind and value. Copied bitwise inside
// the set, which handles ownership of the value explicitly.
class UnknownField {
 public:
  enum Type {
    TYPE_VARINT = 0,
    TYPE_FIXED32 = 1,
    TYPE_FIXED64 = 2,
    TYPE_LENGTH_DELIMITED = 3,
    TYPE_GROUP = 4,
  };
  // The storage state of a length-delimited value; the low four bits are
  // always TYPE_LENGTH_DELIMITED.
  enum DataType {
    DATATYPE_STRING = 0x13,   // a string; final
    DATATYPE_CORD = 0x23,     // a Cord, unlocked
    DATATYPE_LOCKED = 0x33,   // a Cord, locked, no waiter
    DATATYPE_WAITING = 0x43,  // a Cord, locked, waiters sleep on the word
  };
  static const int kWireTypeMask = 0xF;

  int number() const { return static_cast<int>(number_); }
  Type type() const {
    return static_cast<Type>(base::subtle::NoBarrier_Load(word()) & kWireTypeMask);
  }

  uint64 varint() const {
    CHECK(type() == TYPE_VARINT);
    return varint_;
  }
  uint32 fixed32() const {
    CHECK(type() == TYPE_FIXED32);
    return fixed32_;
  }
  uint64 fixed64() const {
    CHECK(type() == TYPE_FIXED64);
    return fixed64_;
  }
  const UnknownFieldSet& group() const {
    CHECK(type() == TYPE_GROUP);
    return *group_;
  }
  // The value as a string, converting a Cord once.
  const std::string& length_delimited() const;
  std::string* mutable_length_delimited();

  DataType GetLengthDelimitedDataType() const {
    return static_cast<DataType>(base::subtle::Acquire_Load(word()));
  }
  void EnsureConvertedToString() const {
    if (GetLengthDelimitedDataType() != DATATYPE_STRING) EnsureConvertedToStringSlow();
  }
  // True: the value is a Cord and this thread holds its lock until it
  // unlocks. False: the value is a string, which needs no lock.
  bool LockLengthDelimitedAsCord() const {
    if (GetLengthDelimitedDataType() == DATATYPE_STRING) return false;
    return LockLengthDelimitedAsCordSlow();
  }
  void UnlockLengthDelimitedAsCord() const { Unlock(DATATYPE_CORD); }
  void UnlockLengthDelimitedAsString() const { Unlock(DATATYPE_STRING); }
  // Only while the lock is held.
  Cord* GetLengthDelimitedCord() const;
  // The value's length, without converting it.
  int GetLengthDelimitedSize() const;
  // The length and bytes without a tag, without converting the value.
  void SerializeLengthDelimitedNoTag(io::CodedOutputStream* output) const;
  uint8* SerializeLengthDelimitedNoTagToArray(uint8* target) const;

 private:
  friend class UnknownFieldSet;

  volatile Atomic32* word() const {
    return reinterpret_cast<volatile Atomic32*>(const_cast<int32*>(&datatype_));
  }
  void SetType(Type type);
  void SetLengthDelimitedType(DataType type);
  // Frees the value.
  void Delete();
  // Forgets the value, now owned by another record.
  void Reset();
  // The number, the kind and a value that is not length-delimited; safe
  // while other threads lock or convert this record.
  UnknownField ShallowCopy() const;
  // On a ShallowCopy of other: makes the value a copy of other's.
  void DeepCopy(const UnknownField& other);
  void EnsureConvertedToStringSlow() const;
  bool LockLengthDelimitedAsCordSlow() const;
  void Unlock(DataType new_state) const;

  uint32 number_;
  // The kind; for length-delimited values the whole word is the DataType,
  // read with acquire loads and changed by compare-and-swap (lock) and
  // release stores (unlock). Plain int32 so that records copy bitwise.
  int32 datatype_;
  union {
    uint64 varint_;
    uint32 fixed32_;
    uint64 fixed64_;
    // Written by the converting thread before its release store of
    // DATATYPE_STRING; mutable for that const conversion.
    mutable std::string* string_value_;
    Cord* cord_value_;
    UnknownFieldSet* group_;
  };
};

class UnknownFieldSet {
 public:
  UnknownFieldSet() : fields_(nullptr) {}
  ~UnknownFieldSet() { Clear(); }
  UnknownFieldSet(const UnknownFieldSet&) = delete;
  UnknownFieldSet& operator=(const UnknownFieldSet&) = delete;

  // The shared empty set, made once and never destroyed.
  static const UnknownFieldSet& default_instance();

  void Clear() {
    if (fields_ != nullptr) ClearFallback();
  }
  void ClearAndFreeMemory() { Clear(); }
  bool empty() const { return fields_ == nullptr; }
  int field_count() const { return fields_ == nullptr ? 0 : static_cast<int>(fields_->size()); }
  // index in [0, field_count()).
  const UnknownField& field(int index) const;
  UnknownField* mutable_field(int index);
  void Swap(UnknownFieldSet* other) { std::swap(fields_, other->fields_); }

  void AddVarint(int number, uint64 value);
  void AddFixed32(int number, uint32 value);
  void AddFixed64(int number, uint64 value);
  // A new empty string (or Cord) value for the caller to fill.
  std::string* AddLengthDelimited(int number);
  void AddLengthDelimited(int number, const std::string& value);
  Cord* AddLengthDelimitedCord(int number);
  UnknownFieldSet* AddGroup(int number);
  // Appends a deep copy of field (which may belong to this set).
  void AddField(const UnknownField& field);

  void DeleteSubrange(int start, int num);
  void DeleteByNumber(int number);

  // Appends deep copies of other's fields; a set merged into itself
  // doubles.
  void MergeFrom(const UnknownFieldSet& other);
  // Moves other's fields to the end of this set, leaving other empty.
  void MergeFromAndDestroy(UnknownFieldSet* other);

  int SpaceUsedExcludingSelf() const;
  int SpaceUsed() const { return static_cast<int>(sizeof(*this)) + SpaceUsedExcludingSelf(); }

  // Decode wire-format fields into the set. The Merge form leaves the set
  // unchanged on failure; the Parse forms clear it first.
  bool MergeFromCodedStream(io::CodedInputStream* input);
  bool ParseFromCodedStream(io::CodedInputStream* input);
  bool ParseFromZeroCopyStream(io::ZeroCopyInputStream* input);
  bool ParseFromArray(const void* data, int size);
  bool ParseFromString(const std::string& data) {
    return ParseFromArray(data.data(), static_cast<int>(data.size()));
  }

 private:
  friend class UnknownField;

  void ClearFallback();
  // Deep copies of other's fields into this fresh, empty set.
  void InternalMergeFrom(const UnknownFieldSet& other);
  // Appends a record, making the array if needed.
  UnknownField* Append(const UnknownField& field);
  // Appends a record of a kind that is not length-delimited, value 0.
  UnknownField* AddRecord(int number, UnknownField::Type type);

  std::vector<UnknownField>* fields_;  // null exactly when empty
};

inline const UnknownField& UnknownFieldSet::field(int index) const {
  CHECK(fields_ != __null);
  CHECK_GE(index, 0);
  CHECK_LT(index, field_count());
  return (*fields_)[static_cast<size_t>(index)];
}

inline UnknownField* UnknownFieldSet::mutable_field(int index) {
  CHECK_GE(index, 0);
  CHECK_LT(index, field_count());
  return &(*fields_)[static_cast<size_t>(index)];
}

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_UNKNOWN_FIELD_SET_H_
