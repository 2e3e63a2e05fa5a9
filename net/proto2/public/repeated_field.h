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
// proto2::RepeatedPtrField<T> is the typed container over it.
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
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "base/logging.h"
#include "base/macros.h"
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
    if (current_size_ == total_size_) {
      // value may be an element of this field: copy it before growing.
      Element copy(value);
      Reserve(total_size_ + 1);
      rep_->elements()[current_size_++] = std::move(copy);
      return;
    }
    rep_->elements()[current_size_++] = value;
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

  // Makes the capacity at least new_size; never shrinks.
  void Reserve(int new_size);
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
void RepeatedField<Element>::Reserve(int new_size) {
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
    memset(static_cast<void*>(e), 0, sizeof(Element) * static_cast<size_t>(new_size));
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
  Reserve(current_size_ + other.current_size_);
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

// A repeated field of objects held by pointer.
template <typename Element>
class RepeatedPtrField : private internal::RepeatedPtrFieldBase {
 public:
  class TypeHandler
      : public std::conditional_t<std::is_same<Element, std::string>::value,
                                  internal::StringTypeHandler,
                                  internal::GenericTypeHandler<Element>> {};

  RepeatedPtrField() {}
  explicit RepeatedPtrField(Arena* arena) : RepeatedPtrFieldBase(arena) {}
  RepeatedPtrField(const RepeatedPtrField&) = delete;
  RepeatedPtrField& operator=(const RepeatedPtrField&) = delete;
  ~RepeatedPtrField() { Destroy<TypeHandler>(); }

  using RepeatedPtrFieldBase::AllocatedSize;
  using RepeatedPtrFieldBase::Capacity;
  using RepeatedPtrFieldBase::CloseGap;
  using RepeatedPtrFieldBase::empty;
  using RepeatedPtrFieldBase::GetArenaNoVirtual;
  using RepeatedPtrFieldBase::Reserve;
  using RepeatedPtrFieldBase::size;
  using RepeatedPtrFieldBase::SwapElements;

  const Element& Get(int index) const { return RepeatedPtrFieldBase::Get<TypeHandler>(index); }
  Element* Mutable(int index) { return RepeatedPtrFieldBase::Mutable<TypeHandler>(index); }
  // Reuses a cleared object or makes a new one.
  Element* Add() { return RepeatedPtrFieldBase::Add<TypeHandler>(nullptr); }
  // The same; an abstract element type is made by prototype's New.
  Element* Add(const Element* prototype) {
    return RepeatedPtrFieldBase::Add<TypeHandler>(prototype);
  }
  void RemoveLast() { RepeatedPtrFieldBase::RemoveLast<TypeHandler>(); }
  Element* ReleaseLast() { return RepeatedPtrFieldBase::ReleaseLast<TypeHandler>(); }
  void Clear() { RepeatedPtrFieldBase::Clear<TypeHandler>(); }
  Element* const* data() const { return reinterpret_cast<Element* const*>(raw_data()); }
  int SpaceUsedExcludingSelf() const {
    return RepeatedPtrFieldBase::SpaceUsedExcludingSelf<TypeHandler>();
  }
};

}  // namespace proto2

#endif  // NET_PROTO2_PUBLIC_REPEATED_FIELD_H_
