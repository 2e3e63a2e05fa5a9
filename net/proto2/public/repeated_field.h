// The repeated fields of generated messages.
//
// proto2::RepeatedField<Element> keeps the values of a repeated scalar
// field (bool, int32, uint32, int64, uint64, float, double; also Cord) in
// one contiguous array. The array lives in a block that starts with the
// owning arena, so that a field on an arena takes every array from it and
// frees none, while a heap field frees the old array on each growth:
//
//   proto2::RepeatedField<int> values(arena);   // arena may be null
//   values.Add(7);
//   for (int v : values) ...
//
// proto2::internal::RepeatedPtrFieldBase is the type-erased core of the
// repeated pointer fields (strings, messages): an array of element
// pointers whose objects are made, cleared and deleted through a type
// handler. Elements removed from the end stay allocated past size() as
// cleared objects, so that refilling a field allocates nothing.
// proto2::RepeatedPtrField<T> is the typed container over it. Merging
// appends deep copies made on the destination's arena; an adopted element
// (AddAllocated) is owned by the field, handed to its arena or copied onto
// it; extraction always hands out heap objects the caller deletes:
//
//   proto2::RepeatedPtrField<std::string> names(arena);
//   names.Add()->assign("x");
//   other.MergeFrom(names);
//   std::sort(names.begin(), names.end());
//
// Capacities grow to max(4, twice the old one, the request). Not
// thread-safe: a field belongs to the thread that changes it.
//
// How a message type is made is fixed per type at compile time. A type
// with arena construction, as the schema compiler generates it, declares
// the marker types ArenaConstructible_ and DestructorSkippable_, a
// constructor taking the Arena* and a non-virtual GetArenaNoVirtual()
// returning that arena: on an arena its elements are built in arena memory
// by that constructor, know their arena and cost no cleanup. Any other
// concrete type is default-constructed, in arena memory with its
// destructor registered for the arena's reset, and reports no arena.
// Fields of proto2::Message (reflection's view of every repeated message
// field) make each element through its prototype's virtual New and ask it
// for its arena through the virtual GetArena().
#ifndef NET_PROTO2_PUBLIC_REPEATED_FIELD_H_
#define NET_PROTO2_PUBLIC_REPEATED_FIELD_H_

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "base/integral_types.h"
#include "base/logging.h"
#include "base/macros.h"
#include "base/type_traits.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/generated_message_util.h"
#include "strings/cord.h"

namespace proto2 {

class Message;
class MessageLite;

namespace internal {

// The smallest capacity an array of a repeated field is ever given.
constexpr int kMinRepeatedFieldAllocationSize = 4;

// Stops the process with "Index <index> out of bounds <size>".
[[noreturn]] void LogIndexOutOfBounds(int index, int size);

// The capacity a repeated scalar field grows to when asked for new_size:
// the largest of 4, twice the old capacity and the request. The doubling
// saturates at the largest int instead of overflowing.
constexpr int CalculateReserveSize(int total_size, int new_size) {
  const int doubled = total_size > std::numeric_limits<int>::max() / 2
                          ? std::numeric_limits<int>::max()
                          : total_size * 2;
  return std::max(kMinRepeatedFieldAllocationSize, std::max(doubled, new_size));
}

// Copies count plain values in one block (the ranges must not overlap);
// element types that are objects are assigned one by one.
template <typename Element, bool HasTrivialCopy = std::is_trivially_copyable<Element>::value>
struct ElementCopier {
  void operator()(Element* to, const Element* from, int count) {
    for (int i = 0; i < count; ++i) to[i] = from[i];
  }
};
template <typename Element>
struct ElementCopier<Element, true> {
  void operator()(Element* to, const Element* from, int count) {
    memcpy(static_cast<void*>(to), from, static_cast<size_t>(count) * sizeof(Element));
  }
};

// Whether adoption may copy an element of type T onto another arena: true
// for strings and for types with a MergeFrom taking their own type
// (generated messages, proto2::Message); false for the lite base, which
// has none. A type that must never be copied specialises it to false.
template <typename T>
struct TypeImplementsMergeBehavior
    : base::integral_constant<bool, requires(T* to, const T& from) { to->MergeFrom(from); }> {};
template <>
struct TypeImplementsMergeBehavior<std::string> : base::integral_constant<bool, true> {};

}  // namespace internal

template <typename Element>
class RepeatedField {
  // Cord elements are objects: every slot of a block holds a constructed
  // Cord, and removed elements are emptied in place.
  static constexpr bool kPlain = std::is_trivially_copyable<Element>::value;

 public:
  RepeatedField() : current_size_(0), total_size_(0), rep_(nullptr) {}
  explicit RepeatedField(Arena* arena) : current_size_(0), total_size_(0), rep_(nullptr) {
    if (arena != nullptr) {
      rep_ = reinterpret_cast<Rep*>(Arena::CreateArenaArray<char>(arena, kRepHeaderSize));
      rep_->arena = arena;
    }
  }
  // Always on the heap, whatever arena other is on.
  RepeatedField(const RepeatedField& other) : RepeatedField() { CopyFrom(other); }
  RepeatedField& operator=(const RepeatedField& other) {
    CopyFrom(other);
    return *this;
  }
  ~RepeatedField() { InternalDeallocate(rep_, total_size_); }

  int size() const { return current_size_; }
  int Capacity() const { return total_size_; }
  bool empty() const { return current_size_ == 0; }
  Arena* GetArenaNoVirtual() const { return rep_ == nullptr ? nullptr : rep_->arena; }

  const Element& Get(int index) const {
    CHECK_GE(index, 0);
    CHECK_LT(index, current_size_);
    return rep_->elements()[index];
  }
  Element* Mutable(int index) {
    CHECK_GE(index, 0);
    CHECK_LT(index, current_size_);
    return &rep_->elements()[index];
  }
  void Set(int index, const Element& value) { *Mutable(index) = value; }

  // Slot 0, or null while there is no block.
  const Element* data() const { return rep_ == nullptr ? nullptr : rep_->elements(); }
  Element* mutable_data() { return rep_ == nullptr ? nullptr : rep_->elements(); }
  Element* begin() { return mutable_data(); }
  const Element* begin() const { return data(); }
  Element* end() { return rep_ == nullptr ? nullptr : rep_->elements() + current_size_; }
  const Element* end() const {
    return rep_ == nullptr ? nullptr : rep_->elements() + current_size_;
  }

  void Add(const Element& value) {
    const int size = current_size_;
    if (PREDICT_FALSE(size == total_size_)) {
      AddGrowing(value);
      return;
    }
    rep_->elements()[size] = value;
    current_size_ = size + 1;
  }
  // Appends a slot that keeps what it held and returns it.
  Element* Add() {
    if (current_size_ == total_size_) Reserve(total_size_ + 1);
    return &rep_->elements()[current_size_++];
  }
  // Appends without growing; the caller reserved the room.
  void AddAlreadyReserved(const Element& value) {
    CHECK_LT(current_size_, total_size_);
    rep_->elements()[current_size_++] = value;
  }
  // Appends n slots the caller fills, within the reserved room; returns
  // the first. Bulk readers use it to copy values straight into place.
  Element* AddNAlreadyReserved(int n) {
    CHECK_LE(n, total_size_ - current_size_);
    Element* result = end();
    current_size_ += n;
    return result;
  }
  void RemoveLast() {
    CHECK_GT(current_size_, 0);
    --current_size_;
    if constexpr (!kPlain) rep_->elements()[current_size_].Clear();
  }

  // Makes the capacity at least new_size; never shrinks. The new array
  // holds the elements and zeros.
  void Reserve(int new_size) { Grow(new_size, current_size_); }
  // Grows with copies of value, or drops elements from the end.
  void Resize(int new_size, const Element& value);
  // Drops elements from the end down to new_size.
  void Truncate(int new_size);
  // Drops every element; the array and its capacity stay.
  void Clear();
  void MergeFrom(const RepeatedField& other);
  void CopyFrom(const RepeatedField& other) {
    if (&other == this) return;
    Clear();
    MergeFrom(other);
  }

  // Exchanges contents with other, which must be on the same arena.
  void UnsafeArenaSwap(RepeatedField* other) {
    if (other == this) return;
    CHECK(GetArenaNoVirtual() == other->GetArenaNoVirtual());
    InternalSwap(other);
  }
  void InternalSwap(RepeatedField* other) {
    std::swap(rep_, other->rep_);
    std::swap(current_size_, other->current_size_);
    std::swap(total_size_, other->total_size_);
  }

  // Bytes of the block (header and every slot); for Cords, the element
  // objects in use plus their bytes.
  int SpaceUsedExcludingSelf() const;

 private:
  struct Rep {
    Arena* arena;
    Element* elements() {
      return reinterpret_cast<Element*>(reinterpret_cast<char*>(this) + kRepHeaderSize);
    }
  };
  static constexpr size_t kRepHeaderSize = sizeof(Arena*);
  static_assert(alignof(Element) <= kRepHeaderSize, "elements follow the arena pointer");

  // Plain values are copied as bytes; Cords are assigned (CopyArray, which
  // shares their trees) or swapped (MoveArray).
  static void CopyArray(Element* to, const Element* from, int count) {
    internal::ElementCopier<Element>()(to, from, count);
  }
  static void MoveArray(Element* to, Element* from, int count) {
    if constexpr (kPlain) {
      CopyArray(to, from, count);
    } else {
      for (int i = 0; i < count; ++i) to[i].Swap(&from[i]);
    }
  }
  // Add to a full array. value is a copy: it may have been one of this
  // field's elements, which the growth frees.
  void AddGrowing(Element value) {
    Grow(total_size_ + 1, current_size_ + 1);
    rep_->elements()[current_size_++] = std::move(value);
  }
  // Reserve, where the caller writes slots [current_size_, written) right
  // after: of plain values only the slots from written on are zeroed, so
  // that a merge writes its array once.
  void Grow(int new_size, int written);
  // Frees a heap block (destroying its Cords first); an arena block stays.
  static void InternalDeallocate(Rep* rep, int size) {
    if (rep == nullptr) return;
    if constexpr (!kPlain) {
      Element* e = rep->elements();
      for (int i = 0; i < size; ++i) e[i].~Element();
    }
    if (rep->arena == nullptr) ::operator delete[](static_cast<void*>(rep));
  }

  int current_size_;
  int total_size_;
  Rep* rep_;
};

template <typename Element>
void RepeatedField<Element>::Grow(int new_size, int written) {
  if (total_size_ >= new_size) return;
  Rep* old_rep = rep_;
  Arena* arena = GetArenaNoVirtual();
  new_size = internal::CalculateReserveSize(total_size_, new_size);
  CHECK_LE(static_cast<size_t>(new_size),
           (std::numeric_limits<size_t>::max() - kRepHeaderSize) / sizeof(Element))
      << "Requested size is too large to fit into size_t.";
  const size_t bytes = kRepHeaderSize + sizeof(Element) * static_cast<size_t>(new_size);
  if (arena == nullptr) {
    rep_ = static_cast<Rep*>(::operator new[](bytes));
  } else {
    rep_ = reinterpret_cast<Rep*>(Arena::CreateArenaArray<char>(arena, bytes));
  }
  rep_->arena = arena;
  const int old_total_size = total_size_;
  total_size_ = new_size;
  Element* e = rep_->elements();
  if constexpr (kPlain) {
    memset(static_cast<void*>(e + written), 0,
           sizeof(Element) * static_cast<size_t>(new_size - written));
  } else {
    for (int i = 0; i < new_size; ++i) new (&e[i]) Element();
  }
  if (current_size_ > 0) MoveArray(e, old_rep->elements(), current_size_);
  InternalDeallocate(old_rep, old_total_size);
}

template <typename Element>
void RepeatedField<Element>::Resize(int new_size, const Element& value) {
  CHECK_GE(new_size, 0);
  if (new_size > current_size_) {
    Element copy(value);
    Reserve(new_size);
    Element* e = rep_->elements();
    for (int i = current_size_; i < new_size; ++i) e[i] = copy;
    current_size_ = new_size;
    return;
  }
  if constexpr (kPlain) {
    current_size_ = new_size;
  } else {
    while (current_size_ > new_size) RemoveLast();
  }
}

template <typename Element>
void RepeatedField<Element>::Truncate(int new_size) {
  CHECK_LE(new_size, current_size_);
  // A negative size would let later adds write in front of the array.
  CHECK_GE(new_size, 0);
  if constexpr (kPlain) {
    if (current_size_ > 0) current_size_ = new_size;
  } else {
    while (current_size_ > new_size) RemoveLast();
  }
}

template <typename Element>
void RepeatedField<Element>::Clear() {
  if constexpr (!kPlain) {
    for (int i = 0; i < current_size_; ++i) rep_->elements()[i].Clear();
  }
  current_size_ = 0;
}

template <typename Element>
void RepeatedField<Element>::MergeFrom(const RepeatedField& other) {
  CHECK_NE(&other, this);
  if (other.current_size_ == 0) return;
  const int new_size = current_size_ + other.current_size_;
  Grow(new_size, new_size);
  CopyArray(rep_->elements() + current_size_, other.rep_->elements(), other.current_size_);
  current_size_ += other.current_size_;
}

template <typename Element>
int RepeatedField<Element>::SpaceUsedExcludingSelf() const {
  if constexpr (kPlain) {
    if (rep_ == nullptr) return 0;
    return static_cast<int>(static_cast<size_t>(total_size_) * sizeof(Element) + kRepHeaderSize);
  } else {
    size_t bytes = static_cast<size_t>(current_size_) * sizeof(Element);
    for (int i = 0; i < current_size_; ++i) bytes += rep_->elements()[i].size();
    return static_cast<int>(bytes);
  }
}

namespace internal {

// The untyped core of RepeatedPtrField<T>. Slots [0, current_size_) hold
// the elements, [current_size_, allocated_size) cleared objects kept for
// reuse. The TypeHandler of the member templates makes, clears, merges and
// deletes objects of its Type.
//
// The layout (arena_, current_size_, total_size_, rep_; 24 bytes, no
// virtual member) is shared with reflection and the typed containers.
// A typed field's TypeHandler names its element Type and makes
// (NewFromPrototype), clears, merges and deletes objects of it; the kind
// of element is fixed at compile time through the handler.
class RepeatedPtrFieldBase {
 public:
  RepeatedPtrFieldBase() : arena_(nullptr), current_size_(0), total_size_(0), rep_(nullptr) {}
  explicit RepeatedPtrFieldBase(Arena* arena)
      : arena_(arena), current_size_(0), total_size_(0), rep_(nullptr) {}
  // Deletes nothing: the typed field calls Destroy first.
  ~RepeatedPtrFieldBase() = default;

 public:
  int size() const { return current_size_; }
  bool empty() const { return current_size_ == 0; }
  Arena* GetArenaNoVirtual() const { return arena_; }
  int Capacity() const { return total_size_; }
  // Element objects held: the elements plus the cleared objects.
  int AllocatedSize() const { return rep_ == nullptr ? 0 : rep_->allocated_size; }

  void* const* raw_data() const { return rep_ == nullptr ? nullptr : rep_->elements; }
  void** raw_mutable_data() const { return rep_ == nullptr ? nullptr : rep_->elements; }

  // Room for current_size_ + extend_amount elements; returns slot
  // current_size_.
  void** InternalExtend(int extend_amount);
  // Room for new_size elements in all; never shrinks.
  void Reserve(int new_size) {
    if (new_size > current_size_) InternalExtend(new_size - current_size_);
  }
  // Removes the pointers of [start, start + num), the caller having taken
  // their elements; later slots, cleared ones included, move down.
  void CloseGap(int start, int num);
  void SwapElements(int index1, int index2) {
    std::swap(rep_->elements[index1], rep_->elements[index2]);
  }
  // Exchanges arrays and sizes; the arenas must be equal.
  void InternalSwap(RepeatedPtrFieldBase* other) {
    std::swap(rep_, other->rep_);
    std::swap(current_size_, other->current_size_);
    std::swap(total_size_, other->total_size_);
  }

  template <typename TypeHandler>
  static typename TypeHandler::Type* cast(void* element) {
    return reinterpret_cast<typename TypeHandler::Type*>(element);
  }
  template <typename TypeHandler>
  static const typename TypeHandler::Type* cast(const void* element) {
    return reinterpret_cast<const typename TypeHandler::Type*>(element);
  }

  // The element array, typed; null while there is none.
  template <typename TypeHandler>
  const typename TypeHandler::Type* const* data() const {
    return reinterpret_cast<const typename TypeHandler::Type* const*>(raw_data());
  }
  template <typename TypeHandler>
  typename TypeHandler::Type** mutable_data() {
    return reinterpret_cast<typename TypeHandler::Type**>(raw_mutable_data());
  }

  template <typename TypeHandler>
  const typename TypeHandler::Type& Get(int index) const {
    CHECK_GE(index, 0);
    CHECK_LT(index, current_size_);
    return *cast<TypeHandler>(rep_->elements[index]);
  }
  template <typename TypeHandler>
  typename TypeHandler::Type* Mutable(int index) {
    CHECK_GE(index, 0);
    CHECK_LT(index, current_size_);
    return cast<TypeHandler>(rep_->elements[index]);
  }

  // A cleared object when one is kept, else a new one made from prototype
  // on the field's arena.
  template <typename TypeHandler>
  typename TypeHandler::Type* Add(const typename TypeHandler::Type* prototype) {
    if (rep_ != nullptr && current_size_ < rep_->allocated_size) {
      return cast<TypeHandler>(rep_->elements[current_size_++]);
    }
    if (rep_ == nullptr || rep_->allocated_size == total_size_) Reserve(total_size_ + 1);
    ++rep_->allocated_size;
    typename TypeHandler::Type* result = TypeHandler::NewFromPrototype(prototype, arena_);
    rep_->elements[current_size_++] = result;
    return result;
  }

  // Hands the live element at index to the handler's Delete; the caller
  // then closes the gap.
  template <typename TypeHandler>
  void Delete(int index) {
    CHECK_GE(index, 0);
    CHECK_LT(index, current_size_);
    TypeHandler::Delete(cast<TypeHandler>(rep_->elements[index]), arena_);
  }

  template <typename TypeHandler>
  void RemoveLast() {
    CHECK_GT(current_size_, 0);
    TypeHandler::Clear(cast<TypeHandler>(rep_->elements[--current_size_]));
  }

  // Clears every element, first to last; the objects stay for reuse.
  template <typename TypeHandler>
  void Clear() {
    const int n = current_size_;
    CHECK_GE(n, 0);
    if (n > 0) {
      void** elements = rep_->elements;
      for (int i = 0; i < n; ++i) TypeHandler::Clear(cast<TypeHandler>(elements[i]));
      current_size_ = 0;
    }
  }

  // Appends copies of other's elements: the cleared objects are merged
  // into first, then new objects are made on this field's arena. The array
  // grows once, before any element is touched; other is only read.
  template <typename TypeHandler>
  void MergeFrom(const RepeatedPtrFieldBase& other) {
    CHECK_NE(&other, this);
    if (other.current_size_ == 0) return;
    MergeFromInternal(other, &RepeatedPtrFieldBase::MergeFromInnerLoop<TypeHandler>);
  }
  // The element-type-specific part of a merge: fills destination slots
  // [0, length) with copies of source, merging into the first `reusable`
  // (cleared objects) and creating the rest.
  typedef void (RepeatedPtrFieldBase::*InnerLoop)(void** destination, void** source, int length,
                                                  int reusable);
  // The bookkeeping of a merge, once for every element type.
  void MergeFromInternal(const RepeatedPtrFieldBase& other, InnerLoop inner_loop);
  template <typename TypeHandler>
  void MergeFromInnerLoop(void** destination, void** source, int length, int reusable) {
    const int reused = std::min(reusable, length);
    for (int i = 0; i < reused; ++i) {
      TypeHandler::Merge(*cast<TypeHandler>(source[i]), cast<TypeHandler>(destination[i]));
    }
    Arena* arena = GetArenaNoVirtual();
    for (int i = reusable; i < length; ++i) {
      const typename TypeHandler::Type* from = cast<TypeHandler>(source[i]);
      typename TypeHandler::Type* copy = TypeHandler::NewFromPrototype(from, arena);
      TypeHandler::Merge(*from, copy);
      destination[i] = copy;
    }
  }
  // Makes the elements copies of other's; copying a field onto itself
  // does nothing.
  template <typename TypeHandler>
  void CopyFrom(const RepeatedPtrFieldBase& other) {
    if (&other == this) return;
    Clear<TypeHandler>();
    MergeFrom<TypeHandler>(other);
  }

  // Appends value, which the field owns from then on. For element types
  // that can be copied (TypeImplementsMergeBehavior) a heap value given to
  // an arena field is handed to the arena, and a value of another arena is
  // replaced by a copy on this field's arena (or the heap); other types are
  // stored as they are.
  template <typename TypeHandler>
  void AddAllocated(typename TypeHandler::Type* value) {
    CHECK(value != nullptr);
    AddAllocatedInternal<TypeHandler>(value,
                                      TypeImplementsMergeBehavior<typename TypeHandler::Type>());
  }
  template <typename TypeHandler>
  void AddAllocatedInternal(typename TypeHandler::Type* value, base::integral_constant<bool, true>) {
    Arena* field_arena = GetArenaNoVirtual();
    if (TypeHandler::GetMaybeArenaPointer(value) == static_cast<void*>(field_arena) &&
        AddAllocatedToFreeSlot(value)) {
      return;
    }
    AddAllocatedSlowWithCopy<TypeHandler>(value, TypeHandler::GetArena(value), field_arena);
  }
  template <typename TypeHandler>
  void AddAllocatedInternal(typename TypeHandler::Type* value, base::integral_constant<bool, false>) {
    if (!AddAllocatedToFreeSlot(value)) UnsafeArenaAddAllocated<TypeHandler>(value);
  }
  // Makes value belong to field_arena (or the heap), then stores it.
  template <typename TypeHandler>
  void AddAllocatedSlowWithCopy(typename TypeHandler::Type* value, Arena* value_arena,
                                Arena* field_arena) {
    if (field_arena != nullptr && value_arena == nullptr) {
      field_arena->Own(value);
    } else if (field_arena != value_arena) {
      typename TypeHandler::Type* copy = TypeHandler::NewFromPrototype(value, field_arena);
      TypeHandler::Merge(*value, copy);
      TypeHandler::Delete(value, value_arena);
      value = copy;
    }
    UnsafeArenaAddAllocated<TypeHandler>(value);
  }
  // Stores value with no arena test: the caller guarantees that it belongs
  // where the field's elements do. A full array holding cleared objects
  // gives up its first cleared object instead of growing.
  template <typename TypeHandler>
  void UnsafeArenaAddAllocated(typename TypeHandler::Type* value) {
    if (rep_ == nullptr || current_size_ == total_size_) {
      Reserve(total_size_ + 1);
      ++rep_->allocated_size;
    } else if (rep_->allocated_size == total_size_) {
      TypeHandler::Delete(cast<TypeHandler>(rep_->elements[current_size_]), arena_);
    } else if (current_size_ < rep_->allocated_size) {
      rep_->elements[rep_->allocated_size++] = rep_->elements[current_size_];
    } else {
      ++rep_->allocated_size;
    }
    rep_->elements[current_size_++] = value;
  }

  // Hands the last element to the caller, keeping the cleared objects
  // contiguous. Heap fields only.
  template <typename TypeHandler>
  typename TypeHandler::Type* ReleaseLast() {
    CHECK(GetArenaNoVirtual() == __null)
        << "ReleaseLast() called on a RepeatedPtrField that is on an arena, "
        << "with a type that does not implement MergeFrom. This is unsafe; "
        << "please implement MergeFrom for your type.";
    CHECK_GT(current_size_, 0);
    typename TypeHandler::Type* result = cast<TypeHandler>(rep_->elements[--current_size_]);
    --rep_->allocated_size;
    if (current_size_ < rep_->allocated_size) {
      rep_->elements[current_size_] = rep_->elements[rep_->allocated_size];
    }
    return result;
  }

  // Hands every held object to the handler's Delete (which frees only
  // heap objects) and frees a heap array.
  template <typename TypeHandler>
  void Destroy() {
    if (rep_ != nullptr) {
      for (int i = 0; i < rep_->allocated_size; ++i) {
        TypeHandler::Delete(cast<TypeHandler>(rep_->elements[i]), arena_);
      }
      if (arena_ == nullptr) ::operator delete[](static_cast<void*>(rep_));
    }
    rep_ = nullptr;
  }

  // Every slot of the capacity, the block header and every held object,
  // live or cleared; 0 for a field that never grew.
  template <typename TypeHandler>
  int SpaceUsedExcludingSelf() const {
    size_t figure = static_cast<size_t>(total_size_) * sizeof(void*);
    if (rep_ == nullptr) return static_cast<int>(figure);
    for (int i = 0; i < rep_->allocated_size; ++i) {
      figure += static_cast<size_t>(TypeHandler::SpaceUsed(*cast<TypeHandler>(rep_->elements[i])));
    }
    return static_cast<int>(figure + kRepHeaderSize);
  }

 private:
  struct Rep {
    int allocated_size;
    void* elements[1];
  };

  // Stores value at current_size_ when a slot is free, moving the first
  // cleared object behind the others; false when there is no free slot.
  bool AddAllocatedToFreeSlot(void* value) {
    if (rep_ == nullptr || rep_->allocated_size == total_size_) return false;
    if (current_size_ < rep_->allocated_size) {
      rep_->elements[rep_->allocated_size] = rep_->elements[current_size_];
    }
    rep_->elements[current_size_++] = value;
    ++rep_->allocated_size;
    return true;
  }

 public:
  // The bytes of a block in front of its element pointers.
  static constexpr size_t kRepHeaderSize = offsetof(Rep, elements);

 private:

  Arena* arena_;
  int current_size_;
  int total_size_;
  Rep* rep_;
};

// Element operations of a repeated pointer field over message types.
// A type with arena construction (see the top of this file) is made on an
// arena by its arena constructor, with no cleanup, and reports its arena;
// any other concrete type is default-constructed with its destructor
// registered, and reports none. Delete frees only heap elements: on an
// arena the arena releases them.
template <typename GenericType>
class GenericTypeHandler {
  static constexpr bool kArenaConstructible = requires {
    typename GenericType::ArenaConstructible_;
  };

 public:
  typedef GenericType Type;
  static GenericType* New(Arena* arena) {
    return Arena::CreateMaybeMessage<GenericType>(arena, nullptr);
  }
  // The prototype matters only for the abstract message bases, whose
  // specialisations follow.
  static GenericType* NewFromPrototype(const GenericType* /*prototype*/, Arena* arena) {
    return New(arena);
  }
  static void Clear(GenericType* value) { value->Clear(); }
  // The class's own MergeFrom; a class with only the virtual
  // MergeFrom(const Message&) is merged through that.
  static void Merge(const GenericType& from, GenericType* to) { to->MergeFrom(from); }
  static void Delete(GenericType* value, Arena* arena) {
    if (arena == nullptr) delete value;
  }
  static int SpaceUsed(const GenericType& value) { return value.SpaceUsed(); }
  static Arena* GetArena(GenericType* value) {
    if constexpr (kArenaConstructible) {
      return value->GetArenaNoVirtual();
    } else {
      return nullptr;
    }
  }
  static void* GetMaybeArenaPointer(GenericType* value) { return GetArena(value); }
};

// Elements of a proto2::Message field are of the prototype's own class,
// made by its virtual New; their arena comes from their virtual members.
template <>
Message* GenericTypeHandler<Message>::NewFromPrototype(const Message* prototype, Arena* arena);
template <>
Arena* GenericTypeHandler<Message>::GetArena(Message* value);
template <>
void* GenericTypeHandler<Message>::GetMaybeArenaPointer(Message* value);

// The same for fields of the lite base, which merge through
// CheckTypeAndMergeFrom.
template <>
MessageLite* GenericTypeHandler<MessageLite>::NewFromPrototype(const MessageLite* prototype,
                                                               Arena* arena);
template <>
void GenericTypeHandler<MessageLite>::Merge(const MessageLite& from, MessageLite* to);
template <>
Arena* GenericTypeHandler<MessageLite>::GetArena(MessageLite* value);
template <>
void* GenericTypeHandler<MessageLite>::GetMaybeArenaPointer(MessageLite* value);

// Element operations of a repeated string field. On an arena a string's
// destructor is registered, so that a long string's heap buffer is freed
// when the arena is reset. A string never reports an arena.
class StringTypeHandlerBase {
 public:
  typedef std::string Type;
  static std::string* New(Arena* arena) { return Arena::CreateArenaObject<std::string>(arena); }
  static std::string* NewFromPrototype(const std::string* /*prototype*/, Arena* arena) {
    return New(arena);
  }
  static void Delete(std::string* value, Arena* arena) {
    if (arena == nullptr) delete value;
  }
  // Keeps the capacity for reuse.
  static void Clear(std::string* value) { value->clear(); }
  static void Merge(const std::string& from, std::string* to) { *to = from; }
  static Arena* GetArena(std::string* /*value*/) { return nullptr; }
  static void* GetMaybeArenaPointer(std::string* /*value*/) { return nullptr; }
};

class StringTypeHandler : public StringTypeHandlerBase {
 public:
  // The object and, when its characters are on the heap, their capacity.
  static int SpaceUsed(const std::string& value) {
    return static_cast<int>(sizeof(value)) + StringSpaceUsedExcludingSelf(value);
  }
};

static_assert(sizeof(RepeatedPtrFieldBase) == 24, "arena, two counts and the block");
static_assert(RepeatedPtrFieldBase::kRepHeaderSize == 8, "allocated_size, padded");

}  // namespace internal

namespace internal {

// The slot arithmetic of the pointer field's iterators: a pointer to one
// slot of the field's pointer array, moved and compared as a
// random-access iterator. Derived adds what dereferencing gives.
template <typename Derived, typename Slot>
class RepeatedPtrSlotIterator {
 public:
  typedef std::random_access_iterator_tag iterator_category;
  typedef std::ptrdiff_t difference_type;

  Derived& operator++() {
    ++it_;
    return self();
  }
  Derived operator++(int) { return Derived(it_++); }
  Derived& operator--() {
    --it_;
    return self();
  }
  Derived operator--(int) { return Derived(it_--); }
  Derived& operator+=(difference_type d) {
    it_ += d;
    return self();
  }
  Derived& operator-=(difference_type d) {
    it_ -= d;
    return self();
  }
  friend Derived operator+(Derived it, difference_type d) { return it += d; }
  friend Derived operator+(difference_type d, Derived it) { return it += d; }
  friend Derived operator-(Derived it, difference_type d) { return it -= d; }
  friend difference_type operator-(const Derived& a, const Derived& b) { return a.it_ - b.it_; }

  friend bool operator==(const Derived& a, const Derived& b) { return a.it_ == b.it_; }
  friend bool operator!=(const Derived& a, const Derived& b) { return a.it_ != b.it_; }
  friend bool operator<(const Derived& a, const Derived& b) { return a.it_ < b.it_; }
  friend bool operator<=(const Derived& a, const Derived& b) { return a.it_ <= b.it_; }
  friend bool operator>(const Derived& a, const Derived& b) { return a.it_ > b.it_; }
  friend bool operator>=(const Derived& a, const Derived& b) { return a.it_ >= b.it_; }

 protected:
  explicit RepeatedPtrSlotIterator(Slot* it) : it_(it) {}
  Derived& self() { return static_cast<Derived&>(*this); }

  Slot* it_;
};

// Random-access iterator over the elements of a repeated pointer field:
// dereferenced to the element its slot holds. Element may be const.
// Growth of the field invalidates it; nothing is bounds-checked.
template <typename Element>
class RepeatedPtrIterator
    : public RepeatedPtrSlotIterator<RepeatedPtrIterator<Element>, void* const> {
  typedef RepeatedPtrSlotIterator<RepeatedPtrIterator<Element>, void* const> Base;

 public:
  typedef std::remove_const_t<Element> value_type;
  typedef Element* pointer;
  typedef Element& reference;

  RepeatedPtrIterator() : Base(nullptr) {}
  explicit RepeatedPtrIterator(void* const* it) : Base(it) {}
  // From an iterator over T to one over const T.
  template <typename Other,
            typename = std::enable_if_t<std::is_convertible<Other*, Element*>::value>>
  RepeatedPtrIterator(const RepeatedPtrIterator<Other>& other) : Base(other.it_) {}

  reference operator*() const { return *reinterpret_cast<Element*>(*this->it_); }
  pointer operator->() const { return &operator*(); }
  reference operator[](typename Base::difference_type d) const { return *(*this + d); }

 private:
  template <typename Other>
  friend class RepeatedPtrIterator;
};

// Random-access iterator over the element pointers of a repeated pointer
// field: dereferencing gives the slot itself, as a writable Element*, so
// that algorithms reorder pointers and never move an element. VoidPtr is
// the slot type (void*).
template <typename Element, typename VoidPtr>
class RepeatedPtrOverPtrsIterator
    : public RepeatedPtrSlotIterator<RepeatedPtrOverPtrsIterator<Element, VoidPtr>, VoidPtr> {
  typedef RepeatedPtrSlotIterator<RepeatedPtrOverPtrsIterator<Element, VoidPtr>, VoidPtr> Base;

 public:
  typedef Element* value_type;
  typedef value_type* pointer;
  typedef value_type& reference;

  RepeatedPtrOverPtrsIterator() : Base(nullptr) {}
  explicit RepeatedPtrOverPtrsIterator(VoidPtr* it) : Base(it) {}

  reference operator*() const { return *reinterpret_cast<Element**>(this->it_); }
  pointer operator->() const { return &operator*(); }
  reference operator[](typename Base::difference_type d) const { return *(*this + d); }
};

}  // namespace internal

// A repeated field of objects held by pointer: strings or messages. Every
// member is one call of the core with the field's TypeHandler. The field
// owns its elements; on an arena the arena frees them.
template <typename Element>
class RepeatedPtrField : public internal::RepeatedPtrFieldBase {
 public:
  class TypeHandler
      : public std::conditional_t<std::is_same<Element, std::string>::value,
                                  internal::StringTypeHandler,
                                  internal::GenericTypeHandler<Element>> {};

  typedef internal::RepeatedPtrIterator<Element> iterator;
  typedef internal::RepeatedPtrIterator<const Element> const_iterator;
  typedef internal::RepeatedPtrOverPtrsIterator<Element, void*> pointer_iterator;
  typedef Element value_type;
  typedef int size_type;
  typedef std::ptrdiff_t difference_type;

  RepeatedPtrField() {}
  explicit RepeatedPtrField(Arena* arena) : RepeatedPtrFieldBase(arena) {}
  // Always a heap field of new copies, whatever arena other is on.
  RepeatedPtrField(const RepeatedPtrField& other) : RepeatedPtrFieldBase() { CopyFrom(other); }
  // Keeps this field's arena.
  RepeatedPtrField& operator=(const RepeatedPtrField& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~RepeatedPtrField() { Destroy<TypeHandler>(); }

  const Element& Get(int index) const { return RepeatedPtrFieldBase::Get<TypeHandler>(index); }
  Element* Mutable(int index) { return RepeatedPtrFieldBase::Mutable<TypeHandler>(index); }
  // An empty element: a cleared object when one is kept, else a new one.
  Element* Add() { return RepeatedPtrFieldBase::Add<TypeHandler>(nullptr); }
  // The same; an abstract element type is made by prototype's New.
  Element* Add(const Element* prototype) {
    return RepeatedPtrFieldBase::Add<TypeHandler>(prototype);
  }
  void RemoveLast() { RepeatedPtrFieldBase::RemoveLast<TypeHandler>(); }
  Element* ReleaseLast() { return RepeatedPtrFieldBase::ReleaseLast<TypeHandler>(); }
  void Clear() { RepeatedPtrFieldBase::Clear<TypeHandler>(); }
  void MergeFrom(const RepeatedPtrField& other) {
    RepeatedPtrFieldBase::MergeFrom<TypeHandler>(other);
  }
  void CopyFrom(const RepeatedPtrField& other) {
    RepeatedPtrFieldBase::CopyFrom<TypeHandler>(other);
  }
  // Appends value (not null), which the field then owns; see the core's
  // AddAllocated for when it is handed to the arena or copied.
  void AddAllocated(Element* value) { RepeatedPtrFieldBase::AddAllocated<TypeHandler>(value); }

  // The element pointers; null while there is no array.
  const Element* const* data() const { return RepeatedPtrFieldBase::data<TypeHandler>(); }
  Element** mutable_data() { return RepeatedPtrFieldBase::mutable_data<TypeHandler>(); }
  int SpaceUsedExcludingSelf() const {
    return RepeatedPtrFieldBase::SpaceUsedExcludingSelf<TypeHandler>();
  }

  // Exchanges everything with other in constant time; both must be on the
  // same arena (or both on the heap).
  void UnsafeArenaSwap(RepeatedPtrField* other);
  // Removes [start, start + num): on the heap the elements are deleted, on
  // an arena left to it. Cleared objects stay reusable.
  void DeleteSubrange(int start, int num);
  // Removes [start, start + num) and, when elements is not null, hands them
  // to the caller in elements[0, num): the objects themselves from a heap
  // field, heap copies from an arena field. The caller owns what it gets.
  void ExtractSubrange(int start, int num, Element** elements) {
    ExtractSubrangeInternal(start, num, elements, base::integral_constant<bool, true>());
  }
  void ExtractSubrangeInternal(int start, int num, Element** elements,
                               base::integral_constant<bool, true>);

  // The live elements; cleared objects are never visited.
  iterator begin() { return iterator(raw_data()); }
  const_iterator begin() const { return iterator(raw_data()); }
  iterator end() { return iterator(EndSlot()); }
  const_iterator end() const { return iterator(EndSlot()); }
  // The element pointers, to reorder without moving any element.
  pointer_iterator pointer_begin() { return pointer_iterator(raw_mutable_data()); }
  pointer_iterator pointer_end() { return pointer_iterator(EndSlot()); }

 private:
  // The range checks of the subrange members, in this order; the sum is
  // taken in 64 bits, so that no range wraps into a valid one.
  void CheckSubrange(int64 start, int64 num) const {
    CHECK_GE(start, 0);
    CHECK_GE(num, 0);
    CHECK_LE(start + num, size());
  }
  // Slot size(), or null while there is no array.
  void** EndSlot() const { return raw_data() == nullptr ? nullptr : raw_mutable_data() + size(); }
};

template <typename Element>
void RepeatedPtrField<Element>::UnsafeArenaSwap(RepeatedPtrField* other) {
  CHECK(GetArenaNoVirtual() == other->GetArenaNoVirtual());
  if (other == this) return;
  InternalSwap(other);
}

template <typename Element>
void RepeatedPtrField<Element>::DeleteSubrange(int start_index, int count) {
  CheckSubrange(start_index, count);
  for (int i = 0; i < count; ++i) RepeatedPtrFieldBase::Delete<TypeHandler>(start_index + i);
  ExtractSubrange(start_index, count, nullptr);
}

template <typename Element>
void RepeatedPtrField<Element>::ExtractSubrangeInternal(int start_index, int count,
                                                        Element** elements,
                                                        base::integral_constant<bool, true>) {
  CheckSubrange(start_index, count);
  if (count == 0) return;
  if (elements != nullptr) {
    if (GetArenaNoVirtual() != nullptr) {
      // The caller deletes what it gets: never an arena object.
      for (int i = 0; i < count; ++i) {
        Element* element = RepeatedPtrFieldBase::Mutable<TypeHandler>(start_index + i);
        Element* copy = TypeHandler::NewFromPrototype(element, nullptr);
        TypeHandler::Merge(*element, copy);
        elements[i] = copy;
      }
    } else {
      for (int i = 0; i < count; ++i) {
        elements[i] = RepeatedPtrFieldBase::Mutable<TypeHandler>(start_index + i);
      }
    }
  }
  CloseGap(start_index, count);
}

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_REPEATED_FIELD_H_
