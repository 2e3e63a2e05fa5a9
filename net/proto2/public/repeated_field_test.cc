#include "net/proto2/public/repeated_field.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "net/proto2/internal/test_element_messages.h"
#include "net/proto2/internal/test_messages.h"
#include "net/proto2/public/arena.h"
#include "net/proto2/public/message.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using test::ArenaMessage;
using test::DestroyedValues;
using test::HeapMessage;
using test::Nested;
using test::ReflectiveMessage;

TEST_CASE("RepeatedField adds, reads and clears in order") {
  RepeatedField<unsigned long long> field;
  EXPECT_EQ(field.size(), 0);
  field.Add(7);
  field.Add(~0ull);
  EXPECT_EQ(field.size(), 2);
  EXPECT_EQ(field.Get(0), 7u);
  EXPECT_EQ(field.Get(1), ~0ull);
  EXPECT_DEATH(field.Get(2), "Check failed: index < current_size_ (2 vs. 2)");
  EXPECT_DEATH(field.Get(-1), "Check failed: index >= 0 (-1 vs. 0)");
  field.Clear();
  EXPECT_EQ(field.size(), 0);
  EXPECT_EQ(field.Capacity(), 4);
}

TEST_CASE("RepeatedField grows to 4, 8, 16, 32 one by one and Reserve gives exactly what is asked") {
  RepeatedField<int> field;
  EXPECT_EQ(field.data(), nullptr);
  const struct {
    int adds;
    int capacity;
  } kSteps[] = {{1, 4}, {5, 8}, {9, 16}, {17, 32}};
  int added = 0;
  for (const auto& step : kSteps) {
    CAPTURE(step.adds);
    while (added < step.adds) field.Add(added++);
    EXPECT_EQ(field.Capacity(), step.capacity);
  }
  for (int i = 0; i < added; ++i) EXPECT_EQ(field.Get(i), i);

  RepeatedField<int> reserved;
  reserved.Reserve(100);
  EXPECT_EQ(reserved.Capacity(), 100);
  reserved.Reserve(3);
  EXPECT_EQ(reserved.Capacity(), 100);
  RepeatedField<int> small;
  small.Reserve(3);
  EXPECT_EQ(small.Capacity(), 4);
}

TEST_CASE("RepeatedField Resize, Truncate and AddAlreadyReserved check their bounds") {
  RepeatedField<double> field;
  field.Resize(3, 1.5);
  EXPECT_EQ(field.size(), 3);
  EXPECT_EQ(field.Get(2), 1.5);
  field.Truncate(1);
  EXPECT_EQ(field.size(), 1);
  EXPECT_DEATH(field.Truncate(2), "Check failed: new_size <= current_size_ (2 vs. 1)");
  EXPECT_DEATH(field.Resize(-1, 0), "Check failed: new_size >= 0 (-1 vs. 0)");
  field.AddAlreadyReserved(2.5);
  field.AddAlreadyReserved(3.5);
  field.AddAlreadyReserved(4.5);
  EXPECT_DEATH(field.AddAlreadyReserved(5.5), "Check failed: current_size_ < total_size_ (4 vs. 4)");
  EXPECT_DEATH(field.MergeFrom(field), "Check failed: &other != this");
}

TEST_CASE("RepeatedField on an arena takes its arrays from the arena and reports it") {
  Arena arena;
  RepeatedField<int64> field(&arena);
  EXPECT_EQ(field.GetArenaNoVirtual(), &arena);
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 8);
  for (int i = 0; i < 10; ++i) field.Add(i);
  EXPECT_EQ(field.GetArenaNoVirtual(), &arena);
  RepeatedField<int64> copy(field);
  EXPECT_EQ(copy.GetArenaNoVirtual(), nullptr);
  EXPECT_EQ(copy.size(), 10);
  RepeatedField<int64> other(&arena);
  other.Add(42);
  field.UnsafeArenaSwap(&other);
  EXPECT_EQ(field.size(), 1);
  EXPECT_DEATH(field.UnsafeArenaSwap(&copy),
               "Check failed: GetArenaNoVirtual() == other->GetArenaNoVirtual() ");
}

TEST_CASE("RepeatedField of Cords keeps its slots constructed and empties removed ones") {
  RepeatedField<Cord> field;
  const Cord c("a value longer than the inline part of a cord");
  field.Resize(3, c);
  EXPECT_EQ(field.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(field.Get(i), c);
  Cord* last = field.Mutable(2);
  field.Resize(1, c);
  EXPECT_EQ(field.size(), 1);
  EXPECT(last->empty());
  field.Truncate(1);
  EXPECT_EQ(field.size(), 1);
  RepeatedField<Cord> other;
  other.MergeFrom(field);
  for (int i = 0; i < 20; ++i) other.Add(c);
  EXPECT_EQ(other.size(), 21);
  EXPECT_EQ(other.Get(20), c);
  EXPECT_EQ(other.SpaceUsedExcludingSelf(),
            static_cast<int>(21 * sizeof(Cord) + 21 * c.size()));
  other.Clear();
  EXPECT_EQ(other.size(), 0);
  EXPECT_DEATH(other.RemoveLast(), "Check failed: current_size_ > 0 (0 vs. 0)");
}

static_assert(sizeof(RepeatedField<bool>) == 16 && sizeof(RepeatedField<int32>) == 16 &&
                  sizeof(RepeatedField<uint32>) == 16 && sizeof(RepeatedField<int64>) == 16 &&
                  sizeof(RepeatedField<uint64>) == 16 && sizeof(RepeatedField<float>) == 16 &&
                  sizeof(RepeatedField<double>) == 16,
              "two counts and the block; the arena lives in the block");

TEST_CASE("RepeatedField on an arena that never grew reports its arena, no capacity and an empty range") {
  Arena arena;
  RepeatedField<int32> field(&arena);
  EXPECT_EQ(field.GetArenaNoVirtual(), &arena);
  EXPECT_EQ(field.Capacity(), 0);
  EXPECT_NE(field.begin(), nullptr);
  EXPECT_EQ(field.begin(), field.end());
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 8);
  const uint64 before = arena.SpaceUsed();
  field.Add(5);
  EXPECT_EQ(field.Capacity(), 4);
  EXPECT_EQ(arena.SpaceUsed() - before, 8 + 4 * sizeof(int32));
  EXPECT_EQ(field.GetArenaNoVirtual(), &arena);

  RepeatedField<int32> bare;
  EXPECT_EQ(bare.begin(), nullptr);
  EXPECT_EQ(bare.end(), nullptr);
  EXPECT_EQ(bare.GetArenaNoVirtual(), nullptr);
  EXPECT_EQ(bare.SpaceUsedExcludingSelf(), 0);
  // Empty, one of them only a header on the arena: still different arenas.
  RepeatedField<int32> header_only(&arena);
  EXPECT_DEATH(bare.UnsafeArenaSwap(&header_only),
               "Check failed: GetArenaNoVirtual() == other->GetArenaNoVirtual() ");
  bare.UnsafeArenaSwap(&bare);
  EXPECT_EQ(bare.data(), nullptr);
}

TEST_CASE("RepeatedField capacities: at least 4, at least double, exactly a larger request") {
  const struct {
    int capacity;
    int request;
    int grown;
  } kCases[] = {
      {0, 3, 4},   {4, 5, 8},   {4, 20, 20}, {4, 2, 4}, {0, 100, 100}, {8, 9, 16},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.capacity);
    CAPTURE(c.request);
    RepeatedField<int64> field;
    if (c.capacity > 0) field.Reserve(c.capacity);
    REQUIRE(field.Capacity() == c.capacity);
    field.Reserve(c.request);
    EXPECT_EQ(field.Capacity(), c.grown);
  }
  // Doubling past 2^30 saturates at the largest int instead of wrapping.
  constexpr int kMax = std::numeric_limits<int>::max();
  static_assert(internal::CalculateReserveSize(0, 1) == 4);
  static_assert(internal::CalculateReserveSize(1 << 29, (1 << 29) + 1) == 1 << 30);
  static_assert(internal::CalculateReserveSize((1 << 30) - 1, 1 << 30) == kMax - 1);
  static_assert(internal::CalculateReserveSize(1 << 30, (1 << 30) + 1) == kMax);
  static_assert(internal::CalculateReserveSize(kMax - 1, kMax) == kMax);
}

TEST_CASE("RepeatedField growth zero-fills, while Clear, Truncate and shrinking keep old values") {
  RepeatedField<uint32> field;
  field.Add(11);
  field.Add(12);
  for (int i = 2; i < field.Capacity(); ++i) EXPECT_EQ(field.data()[i], 0u);
  field.Clear();
  EXPECT_EQ(*field.Add(), 11u);  // the slot keeps what it held
  field.Add(13);
  field.Add(14);
  field.Truncate(1);
  EXPECT_EQ(field.data()[1], 13u);
  EXPECT_EQ(field.data()[2], 14u);
  field.Resize(3, 99);
  EXPECT_EQ(field.Get(1), 99u);
  field.Resize(1, 0);
  EXPECT_EQ(field.size(), 1);
  EXPECT_EQ(field.data()[2], 99u);
  // Growing carries only the live values; the rest of the new array is 0.
  field.Reserve(100);
  EXPECT_EQ(field.Get(0), 11u);
  for (int i = 1; i < 100; ++i) EXPECT_EQ(field.data()[i], 0u);

  RepeatedField<uint32> empty;
  empty.Truncate(0);
  EXPECT_EQ(empty.size(), 0);
  EXPECT_DEATH(field.Truncate(-1), "Check failed: new_size >= 0 (-1 vs. 0)");
}

TEST_CASE("RepeatedField Add and Resize of one of its own values copy it before growing") {
  RepeatedField<double> field;
  for (int i = 0; i < 4; ++i) field.Add(i + 0.5);
  REQUIRE(field.size() == field.Capacity());
  field.Add(field.Get(3));  // the old array is freed by the growth
  EXPECT_EQ(field.Get(4), 3.5);
  field.Resize(20, field.Get(1));
  for (int i = 5; i < 20; ++i) EXPECT_EQ(field.Get(i), 1.5);
}

TEST_CASE("RepeatedField merge reserves once for both sizes and leaves the source alone") {
  const struct {
    int size;
    int capacity;
    int other;
    int grown;
  } kCases[] = {
      {0, 0, 3, 4}, {3, 4, 2, 8}, {3, 4, 10, 13}, {2, 4, 2, 4}, {0, 0, 100, 100},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.size);
    CAPTURE(c.other);
    RepeatedField<int64> field, other;
    if (c.capacity > 0) field.Reserve(c.capacity);
    for (int i = 0; i < c.size; ++i) field.Add(i);
    for (int i = 0; i < c.other; ++i) other.Add(1000 + i);
    field.MergeFrom(other);
    EXPECT_EQ(field.Capacity(), c.grown);
    EXPECT_EQ(field.size(), c.size + c.other);
    for (int i = 0; i < c.other; ++i) EXPECT_EQ(field.Get(c.size + i), 1000 + i);
    EXPECT_EQ(other.size(), c.other);
  }
  RepeatedField<int64> bare, empty;
  bare.MergeFrom(empty);
  EXPECT_EQ(bare.data(), nullptr);
  EXPECT_DEATH(empty.MergeFrom(empty), "Check failed: &other != this (");
  bare.Add(4);
  bare.CopyFrom(bare);
  EXPECT_EQ(bare.size(), 1);
  EXPECT_EQ(bare.Get(0), 4);
}

TEST_CASE("A RepeatedField copied from an arena field is on the heap with just the room it needs") {
  Arena arena;
  RepeatedField<uint64> empty(&arena);
  RepeatedField<uint64> empty_copy(empty);
  EXPECT_EQ(empty_copy.GetArenaNoVirtual(), nullptr);
  EXPECT_EQ(empty_copy.Capacity(), 0);
  for (int n : {1, 3, 6}) {
    CAPTURE(n);
    RepeatedField<uint64> field(&arena);
    for (int i = 0; i < n; ++i) field.Add(~0ull - i);
    RepeatedField<uint64> copy(field);
    EXPECT_EQ(copy.GetArenaNoVirtual(), nullptr);
    EXPECT_EQ(copy.Capacity(), std::max(4, n));
    EXPECT(std::equal(copy.begin(), copy.end(), field.begin(), field.end()));
  }
}

// (testing/test.h has no short name for it.)
DOCTEST_TEST_CASE_TEMPLATE("RepeatedField keeps every scalar type bit for bit", T, bool, int32,
                           uint32, int64, uint64, float, double) {
  const T values[] = {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest(), T(1),
                      T(0)};
  Arena arena;
  RepeatedField<T> heap;
  RepeatedField<T> on_arena(&arena);
  for (const T& v : values) heap.Add(v);
  on_arena.MergeFrom(heap);
  on_arena.MergeFrom(heap);
  REQUIRE(on_arena.size() == 8);
  for (int i = 0; i < 8; ++i) EXPECT(memcmp(&on_arena.Get(i), &values[i % 4], sizeof(T)) == 0);
  heap.CopyFrom(on_arena);
  EXPECT_EQ(heap.size(), 8);
  EXPECT_EQ(heap.end() - heap.begin(), 8);
  EXPECT_EQ(heap.SpaceUsedExcludingSelf(), static_cast<int>(8 + 8 * sizeof(T)));
}

// The names of the elements, in slot order, cleared objects included.
std::vector<std::string> Names(RepeatedPtrField<Nested>* field) {
  std::vector<std::string> names;
  for (int i = 0; i < field->AllocatedSize(); ++i) names.push_back(field->data()[i]->name());
  return names;
}

TEST_CASE("RepeatedPtrField grows its pointer array and keeps elements in place") {
  Nested prototype;
  RepeatedPtrField<Nested> field;
  const Nested* first = field.Add(&prototype);
  EXPECT_EQ(field.Capacity(), 4);
  for (int i = 1; i < 17; ++i) field.Add(&prototype);
  EXPECT_EQ(field.Capacity(), 32);
  EXPECT_EQ(&field.Get(0), first);
  field.Reserve(100);
  EXPECT_EQ(field.Capacity(), 100);
  EXPECT_DEATH(field.Get(17), "Check failed: index < current_size_ (17 vs. 17)");

  RepeatedPtrField<Nested> cleared;
  for (int i = 0; i < 3; ++i) cleared.Add(&prototype)->set_id(i + 1);
  cleared.Clear();
  EXPECT_EQ(cleared.size(), 0);
  EXPECT_EQ(cleared.AllocatedSize(), 3);
  EXPECT_FALSE(cleared.data()[0]->has_id());
  for (int i = 0; i < 5; ++i) cleared.Add(&prototype);
  EXPECT_EQ(cleared.AllocatedSize(), 5);
}

TEST_CASE("The pointer core allocates nothing until it grows and swaps three words") {
  typedef RepeatedPtrField<Nested>::TypeHandler Handler;
  Arena arena;
  const uint64 before = arena.SpaceUsed();
  internal::RepeatedPtrFieldBase on_arena(&arena);
  EXPECT_EQ(arena.SpaceUsed(), before);
  EXPECT_EQ(on_arena.GetArenaNoVirtual(), &arena);
  EXPECT(on_arena.empty());
  EXPECT_EQ(on_arena.raw_data(), nullptr);
  EXPECT_EQ(on_arena.raw_mutable_data(), nullptr);
  EXPECT_EQ(on_arena.data<Handler>(), nullptr);
  EXPECT_EQ(on_arena.mutable_data<Handler>(), nullptr);
  EXPECT_DEATH(on_arena.Get<Handler>(0), "Check failed: index < current_size_ (0 vs. 0) ");
  EXPECT_DEATH(on_arena.Get<Handler>(-1), "Check failed: index >= 0 (-1 vs. 0) ");

  Nested prototype;
  internal::RepeatedPtrFieldBase a, b;
  Nested* first = a.Add<Handler>(&prototype);
  void* const* array = a.raw_data();
  for (int i = 0; i < 4; ++i) a.Add<Handler>(&prototype);
  EXPECT_NE(a.raw_data(), array);
  EXPECT_EQ(&a.Get<Handler>(0), first);
  a.RemoveLast<Handler>();
  a.InternalSwap(&b);
  EXPECT_EQ(a.raw_data(), nullptr);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(b.size(), 4);
  EXPECT_EQ(b.AllocatedSize(), 5);
  EXPECT_EQ(b.data<Handler>()[0], first);
  b.Destroy<Handler>();
  EXPECT_EQ(b.raw_data(), nullptr);
}

TEST_CASE("Repeated strings reuse cleared strings and measure their heap bytes") {
  RepeatedPtrField<std::string> field;
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 0);
  field.Add(nullptr)->assign(100, 'x');
  field.Add(nullptr)->assign("short");
  const std::string* first = &field.Get(0);
  const int expected = 4 * 8 + 8 + 2 * static_cast<int>(sizeof(std::string)) +
                       static_cast<int>(field.Get(0).capacity());
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), expected);
  field.Clear();
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), expected);  // cleared strings keep their capacity
  EXPECT_EQ(field.Add(nullptr), first);
  EXPECT(first->empty());

  Arena arena;
  RepeatedPtrField<std::string> on_arena(&arena);
  on_arena.Add(nullptr)->assign(1000, 'a');  // its buffer is freed at the arena's reset
  EXPECT_EQ(on_arena.Get(0).size(), 1000u);
}

// An element type with arena construction that needs no destructor run.
struct ArenaKind {
  typedef void ArenaConstructible_;
  typedef void DestructorSkippable_;
  ArenaKind() = default;
  explicit ArenaKind(Arena* a) : arena(a) {}
  void Clear() { value = 0; }
  Arena* arena = nullptr;
  int value = 0;
};

// Counts destructor runs.
int g_destroyed = 0;
struct Counted {
  ~Counted() { ++g_destroyed; }
  void Clear() {}
};

TEST_CASE("Element kinds are fixed at compile time") {
  Arena arena;
  RepeatedPtrField<ArenaKind> arena_kind(&arena);
  const uint64 before = arena.SpaceUsed();
  ArenaKind* made = arena_kind.Add();
  // The block of four slots and the object, and no cleanup node.
  EXPECT_EQ(arena.SpaceUsed() - before, 8 + 4 * 8 + sizeof(ArenaKind));
  EXPECT_EQ(made->arena, &arena);

  g_destroyed = 0;
  {
    Arena counting;
    {
      RepeatedPtrField<Counted> field(&counting);
      field.Add();
      field.Add();
    }
    EXPECT_EQ(g_destroyed, 0);
    counting.Reset();
    EXPECT_EQ(g_destroyed, 2);
  }
  g_destroyed = 0;
  {
    RepeatedPtrField<Counted> heap;
    heap.Add();
    heap.Add();
    heap.RemoveLast();
  }
  EXPECT_EQ(g_destroyed, 2);  // the cleared one too

  // Four slots, two live and two cleared: two adds reuse, the third grows.
  RepeatedPtrField<Nested> field;
  for (int i = 0; i < 4; ++i) field.Add();
  field.RemoveLast();
  field.RemoveLast();
  Nested* third = field.mutable_data()[2];
  Nested* fourth = field.mutable_data()[3];
  EXPECT_EQ(field.Add(), third);
  EXPECT_EQ(field.Add(), fourth);
  EXPECT_EQ(field.Capacity(), 4);
  field.Add();
  EXPECT_EQ(field.Capacity(), 8);
}

TEST_CASE("CloseGap removes a range and moves the cleared objects down") {
  Nested prototype;
  RepeatedPtrField<Nested> field;
  std::vector<Nested*> taken;
  for (const char* name : {"a", "b", "c", "d", "e"}) field.Add(&prototype)->set_name(name);
  taken.push_back(field.Mutable(1));
  taken.push_back(field.Mutable(2));
  field.CloseGap(1, 2);
  EXPECT_EQ(field.size(), 3);
  EXPECT_EQ(Names(&field), (std::vector<std::string>{"a", "d", "e"}));
  for (Nested* n : taken) delete n;

  RepeatedPtrField<Nested> with_cleared;
  for (const char* name : {"a", "b", "c", "d"}) with_cleared.Add(&prototype)->set_name(name);
  with_cleared.RemoveLast();
  Nested* b = with_cleared.Mutable(1);
  with_cleared.CloseGap(1, 1);
  delete b;
  EXPECT_EQ(with_cleared.size(), 2);
  EXPECT_EQ(with_cleared.AllocatedSize(), 3);
  EXPECT_EQ(Names(&with_cleared), (std::vector<std::string>{"a", "c", ""}));
}

TEST_CASE("ReleaseLast hands out the last element and keeps the cleared objects contiguous") {
  Nested prototype;
  RepeatedPtrField<Nested> field;
  for (const char* name : {"a", "b", "c", "d"}) field.Add(&prototype)->set_name(name);
  field.RemoveLast();
  field.RemoveLast();
  field.mutable_data()[3]->set_name("cleared-last");
  EXPECT_EQ(field.size(), 2);
  EXPECT_EQ(field.AllocatedSize(), 4);
  Nested* released = field.ReleaseLast();
  EXPECT_EQ(released->name(), "b");
  delete released;
  EXPECT_EQ(field.size(), 1);
  EXPECT_EQ(field.AllocatedSize(), 3);
  EXPECT_EQ(field.data()[1]->name(), "cleared-last");

  RepeatedPtrField<Nested> empty;
  EXPECT_DEATH(empty.ReleaseLast(), "Check failed: current_size_ > 0 (0 vs. 0)");
  Arena arena;
  RepeatedPtrField<Nested> on_arena(&arena);
  on_arena.Add(&prototype);
  EXPECT_DEATH(on_arena.ReleaseLast(),
               "Check failed: GetArenaNoVirtual() == __null ReleaseLast() called on a "
               "RepeatedPtrField that is on an arena, with a type that does not implement "
               "MergeFrom. This is unsafe; please implement MergeFrom for your type.");
}

TEST_CASE("SwapElements exchanges two pointers and LogIndexOutOfBounds is fatal") {
  Nested prototype;
  RepeatedPtrField<Nested> field;
  field.Add(&prototype)->set_id(1);
  field.Add(&prototype)->set_id(2);
  field.SwapElements(0, 1);
  EXPECT_EQ(field.Get(0).id(), 2);
  EXPECT_DEATH(internal::LogIndexOutOfBounds(5, 3), "Index 5 out of bounds 3");
}

constexpr uint64 kCleanupNodeSize = 3 * sizeof(void*);
uint64 RoundedTo8(size_t n) { return (n + 7) & ~size_t{7}; }

TEST_CASE("The element messages carry their value over the wire") {
  ReflectiveMessage from, to;
  EXPECT_EQ(from.SerializeAsString(), "");
  from.set_value(-3);
  const std::string bytes = from.SerializeAsString();
  EXPECT_EQ(bytes.size(), 11u);
  EXPECT(to.ParseFromString(bytes + std::string("\x12\x01x", 3)));  // field 2 is skipped
  EXPECT_EQ(to.value(), -3);
  EXPECT(!to.ParseFromString(std::string("\x08", 1)));
}

TEST_CASE("A type with arena construction is built on the arena, reports it and needs no cleanup") {
  typedef internal::GenericTypeHandler<ArenaMessage> H;
  ArenaMessage* heap = H::NewFromPrototype(nullptr, nullptr);
  EXPECT_EQ(H::GetArena(heap), nullptr);
  EXPECT_EQ(H::GetMaybeArenaPointer(heap), nullptr);
  heap->set_value(1);
  DestroyedValues().clear();
  H::Delete(heap, nullptr);
  EXPECT_EQ(DestroyedValues(), std::vector<int>{1});

  DestroyedValues().clear();
  {
    Arena arena;
    const uint64 before = arena.SpaceUsed();
    ArenaMessage* made = H::New(&arena);
    EXPECT_EQ(arena.SpaceUsed() - before, RoundedTo8(sizeof(ArenaMessage)));
    EXPECT_EQ(H::GetArena(made), &arena);
    EXPECT_EQ(H::GetMaybeArenaPointer(made), &arena);
    made->set_value(2);
    H::Delete(made, &arena);
    EXPECT(DestroyedValues().empty());
    EXPECT_EQ(made->value(), 2);
    arena.Reset();
  }
  EXPECT(DestroyedValues().empty());
}

TEST_CASE("A type without arena construction lives in arena memory, reports no arena and is destroyed once at reset, newest first") {
  typedef internal::GenericTypeHandler<HeapMessage> H;
  DestroyedValues().clear();
  {
    Arena arena;
    const uint64 before = arena.SpaceUsed();
    HeapMessage* first = H::New(&arena);
    HeapMessage* second = H::NewFromPrototype(nullptr, &arena);
    EXPECT_EQ(arena.SpaceUsed() - before, 2 * (RoundedTo8(sizeof(HeapMessage)) + kCleanupNodeSize));
    first->set_value(1);
    second->set_value(2);
    for (HeapMessage* m : {first, second}) {
      EXPECT_EQ(H::GetArena(m), nullptr);
      EXPECT_EQ(H::GetMaybeArenaPointer(m), nullptr);
      H::Delete(m, &arena);
    }
    EXPECT(DestroyedValues().empty());
    arena.Reset();
    EXPECT_EQ(DestroyedValues(), (std::vector<int>{2, 1}));
  }
  EXPECT_EQ(DestroyedValues(), (std::vector<int>{2, 1}));

  HeapMessage* heap = H::New(nullptr);
  EXPECT_EQ(H::GetArena(heap), nullptr);
  Arena arena;
  H::Delete(heap, &arena);  // an arena never frees one by one
  H::Delete(nullptr, nullptr);
  EXPECT_EQ(DestroyedValues().size(), 2u);
  H::Delete(heap, nullptr);
  EXPECT_EQ(DestroyedValues().size(), 3u);
}

TEST_CASE("The Message handler makes the prototype's own class and asks the element for its arena") {
  typedef internal::GenericTypeHandler<Message> H;
  const ArenaMessage arena_kind;
  const HeapMessage heap_kind;
  const ReflectiveMessage reflective;
  DestroyedValues().clear();
  {
    Arena arena;
    uint64 before = arena.SpaceUsed();
    Message* a = H::NewFromPrototype(&arena_kind, &arena);
    EXPECT(typeid(*a) == typeid(ArenaMessage));
    EXPECT_EQ(arena.SpaceUsed() - before, RoundedTo8(sizeof(ArenaMessage)));
    EXPECT_EQ(H::GetArena(a), &arena);
    EXPECT_EQ(H::GetMaybeArenaPointer(a), &arena);

    // A heap object that the arena owns: only the cleanup node is arena
    // memory, and the arena deletes the object at reset.
    before = arena.SpaceUsed();
    Message* h = H::NewFromPrototype(&heap_kind, &arena);
    EXPECT(typeid(*h) == typeid(HeapMessage));
    EXPECT_EQ(arena.SpaceUsed() - before, kCleanupNodeSize);
    EXPECT_EQ(H::GetArena(h), nullptr);
    static_cast<HeapMessage*>(h)->set_value(7);
    H::Delete(h, &arena);
    EXPECT(DestroyedValues().empty());
    arena.Reset();
    EXPECT_EQ(DestroyedValues(), std::vector<int>{7});
  }
  Message* r = H::NewFromPrototype(&reflective, nullptr);
  EXPECT(typeid(*r) == typeid(ReflectiveMessage));
  EXPECT_EQ(H::GetArena(r), nullptr);
  EXPECT_EQ(H::GetMaybeArenaPointer(r), nullptr);
  H::Delete(r, nullptr);
  EXPECT_EQ(DestroyedValues().size(), 2u);
}

TEST_CASE("Message merges go to the class's own MergeFrom, or to the virtual one in the reflection style") {
  ArenaMessage from, to;
  from.set_value(3);
  ArenaMessage::typed_merges = ArenaMessage::virtual_merges = 0;
  internal::GenericTypeHandler<ArenaMessage>::Merge(from, &to);
  EXPECT_EQ(ArenaMessage::typed_merges, 1);
  EXPECT_EQ(ArenaMessage::virtual_merges, 0);
  internal::GenericTypeHandler<Message>::Merge(from, &to);
  EXPECT_EQ(ArenaMessage::typed_merges, 2);
  EXPECT_EQ(ArenaMessage::virtual_merges, 1);
  EXPECT_EQ(to.value(), 3);

  HeapMessage heap_from, heap_to;
  heap_from.set_value(4);
  HeapMessage::typed_merges = HeapMessage::virtual_merges = 0;
  internal::GenericTypeHandler<HeapMessage>::Merge(heap_from, &heap_to);
  EXPECT_EQ(HeapMessage::typed_merges, 1);
  EXPECT_EQ(HeapMessage::virtual_merges, 0);
  EXPECT_EQ(heap_to.value(), 4);

  ReflectiveMessage reflective_from, reflective_to;
  reflective_from.set_value(5);
  ReflectiveMessage::virtual_merges = 0;
  internal::GenericTypeHandler<ReflectiveMessage>::Merge(reflective_from, &reflective_to);
  EXPECT_EQ(ReflectiveMessage::virtual_merges, 1);
  EXPECT_EQ(reflective_to.value(), 5);
  // Through the lite interface as well.
  reflective_from.set_value(6);
  static_cast<MessageLite&>(reflective_to).CheckTypeAndMergeFrom(reflective_from);
  EXPECT_EQ(ReflectiveMessage::virtual_merges, 2);
  EXPECT_EQ(reflective_to.value(), 6);
}

TEST_CASE("A Message merge through the lite interface refuses a lite-only message") {
  ReflectiveMessage to;
  test::Nested lite;
  EXPECT_DEATH(static_cast<MessageLite&>(to).CheckTypeAndMergeFrom(lite),
               "f == __null || dynamic_cast<To>(f) != __null");
}

TEST_CASE("A field of lite messages makes, merges and asks elements through their virtual members") {
  typedef internal::GenericTypeHandler<MessageLite> H;
  test::Nested prototype;
  prototype.set_id(4);
  Arena arena;
  RepeatedPtrField<MessageLite> field(&arena);
  MessageLite* made = field.Add(&prototype);
  EXPECT(typeid(*made) == typeid(test::Nested));
  EXPECT(!static_cast<test::Nested*>(made)->has_id());
  H::Merge(prototype, made);
  EXPECT_EQ(static_cast<test::Nested*>(made)->id(), 4);
  // A heap object the arena owns: it knows no arena. The pointer identity
  // is the element's own answer, its metadata word.
  EXPECT_EQ(H::GetArena(made), nullptr);
  EXPECT_EQ(H::GetMaybeArenaPointer(made), made->GetMaybeArenaPointer());
  test::Nested on_arena(&arena);
  EXPECT_EQ(H::GetArena(&on_arena), &arena);
  EXPECT_EQ(H::GetMaybeArenaPointer(&on_arena), on_arena.GetMaybeArenaPointer());

  // Three messages cleared stay for reuse, in their slots.
  RepeatedPtrField<MessageLite> heap;
  for (int i = 1; i <= 3; ++i) static_cast<test::Nested*>(heap.Add(&prototype))->set_id(i);
  const MessageLite* second = heap.data()[1];
  heap.Clear();
  EXPECT_EQ(heap.size(), 0);
  EXPECT_EQ(heap.AllocatedSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT(!static_cast<const test::Nested*>(heap.data()[i])->has_id());
  heap.Add(&prototype);
  EXPECT_EQ(heap.Add(&prototype), second);
}

TEST_CASE("A field of reflection-style messages adds, reuses, measures and frees its elements") {
  DestroyedValues().clear();
  {
    RepeatedPtrField<ReflectiveMessage> field;
    for (int i = 1; i <= 3; ++i) field.Add()->set_value(i);
    const ReflectiveMessage* first = &field.Get(0);
    field.Clear();
    EXPECT_EQ(field.Add(), first);
    EXPECT(!first->has_value());
    EXPECT_EQ(field.SpaceUsedExcludingSelf(),
              static_cast<int>(4 * 8 + 8 + 3 * sizeof(ReflectiveMessage)));
  }
  EXPECT_EQ(DestroyedValues().size(), 3u);

  // Reflection's view of the same kind of field, through the Message handler.
  typedef internal::GenericTypeHandler<Message> H;
  const ReflectiveMessage prototype;
  internal::RepeatedPtrFieldBase base;
  static_cast<ReflectiveMessage*>(base.Add<H>(&prototype))->set_value(9);
  EXPECT(typeid(base.Get<H>(0)) == typeid(ReflectiveMessage));
  EXPECT_EQ(base.SpaceUsedExcludingSelf<H>(), static_cast<int>(4 * 8 + 8 + sizeof(ReflectiveMessage)));
  base.Destroy<H>();
  EXPECT_EQ(DestroyedValues().back(), 9);
}

TEST_CASE("String handler: clear keeps the capacity, merge replaces, no arena is ever reported") {
  typedef internal::StringTypeHandler H;
  std::string* s = H::New(nullptr);
  s->assign(100, 'x');
  const size_t capacity = s->capacity();
  H::Clear(s);
  EXPECT(s->empty());
  EXPECT_EQ(s->capacity(), capacity);
  s->assign("xy");
  H::Merge(std::string("abc"), s);
  EXPECT_EQ(*s, "abc");
  EXPECT_EQ(H::GetArena(s), nullptr);
  EXPECT_EQ(H::GetMaybeArenaPointer(s), nullptr);
  Arena arena;
  H::Delete(s, &arena);  // an arena never frees one by one
  EXPECT_EQ(*s, "abc");
  H::Delete(s, nullptr);
  H::Delete(nullptr, nullptr);

  const uint64 before = arena.SpaceUsed();
  std::string* on_arena = H::NewFromPrototype(nullptr, &arena);
  EXPECT_EQ(arena.SpaceUsed() - before, RoundedTo8(sizeof(std::string)) + kCleanupNodeSize);
  EXPECT_EQ(H::GetArena(on_arena), nullptr);
  EXPECT_EQ(H::GetMaybeArenaPointer(on_arena), nullptr);
  on_arena->assign(1000, 'y');  // freed by the registered destructor at reset
  EXPECT_EQ(H::SpaceUsed(*on_arena), static_cast<int>(sizeof(std::string) + on_arena->capacity()));
  arena.Reset();
}

// ---- The core through a handler that records what it is asked to do

// HeapMessage's handler, logging "clear <value>" and "delete <value>" (the
// element's value); in a death test's child also to standard output, where
// the parent sees whether anything ran before a failed check.
bool g_print_handler_calls = false;
std::vector<std::string>& HandlerLog() {
  static std::vector<std::string>* log = new std::vector<std::string>;
  return *log;
}
class RecordingHandler : public internal::GenericTypeHandler<HeapMessage> {
 public:
  static void Clear(HeapMessage* value) {
    Record("clear", value);
    value->Clear();
  }
  static void Delete(HeapMessage* value, Arena* arena) {
    Record("delete", value);
    internal::GenericTypeHandler<HeapMessage>::Delete(value, arena);
  }

 private:
  static void Record(const char* what, const HeapMessage* value) {
    HandlerLog().push_back(std::string(what) + " " + std::to_string(value->value()));
    if (g_print_handler_calls) {
      printf("handler: %s\n", HandlerLog().back().c_str());
      fflush(stdout);
    }
  }
};
typedef RecordingHandler RH;

// A core whose elements hold the values 1, 2, ... live first, then cleared
// objects (holding 0).
void Fill(internal::RepeatedPtrFieldBase* field, int live, int cleared) {
  for (int i = 0; i < live + cleared; ++i) field->Add<RH>(nullptr)->set_value(i + 1);
  for (int i = 0; i < cleared; ++i) field->RemoveLast<RH>();
  HandlerLog().clear();
}

// The core's words, read by their pinned offsets.
struct CoreWords {
  Arena* arena;
  int current_size;
  int total_size;
  void* rep;
};
CoreWords Words(const internal::RepeatedPtrFieldBase& field) {
  static_assert(sizeof(CoreWords) == sizeof(internal::RepeatedPtrFieldBase), "");
  CoreWords words;
  memcpy(&words, &field, sizeof(words));
  return words;
}
void SetCurrentSize(internal::RepeatedPtrFieldBase* field, int size) {
  memcpy(reinterpret_cast<char*>(field) + offsetof(CoreWords, current_size), &size, sizeof(size));
}

static_assert(!std::is_polymorphic<internal::RepeatedPtrFieldBase>::value, "no virtual member");
static_assert(std::is_trivially_destructible<internal::RepeatedPtrFieldBase>::value,
              "the destructor does nothing");
static_assert(internal::kMinRepeatedFieldAllocationSize == 4, "");

TEST_CASE("The core's words are the arena, the two counts and the block, in that order") {
  Arena arena;
  internal::RepeatedPtrFieldBase field(&arena);
  CoreWords words = Words(field);
  EXPECT_EQ(words.arena, &arena);
  EXPECT_EQ(words.current_size, 0);
  EXPECT_EQ(words.total_size, 0);
  EXPECT_EQ(words.rep, nullptr);
  Fill(&field, 3, 2);
  words = Words(field);
  EXPECT_EQ(words.current_size, 3);
  EXPECT_EQ(words.total_size, 8);
  EXPECT_EQ(static_cast<char*>(words.rep) + internal::RepeatedPtrFieldBase::kRepHeaderSize,
            reinterpret_cast<const char*>(field.raw_data()));
  int allocated;
  memcpy(&allocated, words.rep, sizeof(allocated));
  EXPECT_EQ(allocated, 5);

  // InternalSwap trades the three other words and keeps each arena.
  internal::RepeatedPtrFieldBase other(&arena);
  Fill(&other, 1, 0);
  const CoreWords other_words = Words(other);
  field.InternalSwap(&other);
  EXPECT_EQ(Words(field).arena, &arena);
  EXPECT_EQ(Words(field).rep, other_words.rep);
  EXPECT_EQ(Words(other).rep, words.rep);
  EXPECT_EQ(Words(other).total_size, 8);
  EXPECT_EQ(Words(field).current_size, 1);
  internal::RepeatedPtrFieldBase heap, on_arena(&arena);
  heap.InternalSwap(&on_arena);
  EXPECT_EQ(heap.GetArenaNoVirtual(), nullptr);
  EXPECT_EQ(on_arena.GetArenaNoVirtual(), &arena);
  field.Destroy<RH>();
  other.Destroy<RH>();
}

TEST_CASE("Adds grow the array to 4, 8 and 16 one at a time while the elements stay put") {
  internal::RepeatedPtrFieldBase field;
  std::vector<const HeapMessage*> made;
  std::vector<void* const*> arrays;
  for (int i = 0; i < 16; ++i) {
    CAPTURE(i);
    made.push_back(field.Add<RH>(nullptr));
    EXPECT_EQ(field.Capacity(), i < 4 ? 4 : i < 8 ? 8 : 16);
    EXPECT_EQ(field.AllocatedSize(), i + 1);
    if (arrays.empty() || arrays.back() != field.raw_data()) arrays.push_back(field.raw_data());
  }
  EXPECT_EQ(arrays.size(), 3u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(&field.Get<RH>(i), made[i]);
  field.Destroy<RH>();

  internal::RepeatedPtrFieldBase reserved;
  reserved.Reserve(100);
  EXPECT_EQ(reserved.Capacity(), 100);
  EXPECT_EQ(reserved.size(), 0);
  EXPECT_EQ(reserved.AllocatedSize(), 0);
  reserved.Destroy<RH>();
}

TEST_CASE("Delete frees a heap element and leaves its slot; on an arena it frees nothing") {
  internal::RepeatedPtrFieldBase field;
  Fill(&field, 3, 0);
  void* const deleted = field.raw_data()[1];
  DestroyedValues().clear();
  field.Delete<RH>(1);
  EXPECT_EQ(DestroyedValues(), std::vector<int>{2});
  EXPECT_EQ(field.size(), 3);
  EXPECT_EQ(field.AllocatedSize(), 3);
  EXPECT_EQ(field.raw_data()[1], deleted);
  field.CloseGap(1, 1);
  EXPECT_EQ(field.size(), 2);
  EXPECT_EQ(field.Get<RH>(1).value(), 3);
  field.Destroy<RH>();

  Arena arena;
  internal::RepeatedPtrFieldBase on_arena(&arena);
  Fill(&on_arena, 2, 0);
  DestroyedValues().clear();
  on_arena.Delete<RH>(0);
  EXPECT_EQ(HandlerLog(), std::vector<std::string>{"delete 1"});
  EXPECT(DestroyedValues().empty());
  EXPECT_EQ(on_arena.Get<RH>(0).value(), 1);
  on_arena.Destroy<RH>();
}

TEST_CASE("Clear resets the live elements only, ascending, and nothing the second time") {
  internal::RepeatedPtrFieldBase field;
  Fill(&field, 3, 2);
  void* const* array = field.raw_data();
  const std::vector<void*> slots(array, array + 5);
  field.Clear<RH>();
  EXPECT_EQ(HandlerLog(), (std::vector<std::string>{"clear 1", "clear 2", "clear 3"}));
  EXPECT_EQ(field.size(), 0);
  EXPECT_EQ(field.AllocatedSize(), 5);
  EXPECT_EQ(field.Capacity(), 8);
  EXPECT_EQ(field.raw_data(), array);
  EXPECT(std::vector<void*>(array, array + 5) == slots);
  HandlerLog().clear();
  field.Clear<RH>();
  EXPECT(HandlerLog().empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(field.Add<RH>(nullptr), slots[i]);
  EXPECT_EQ(field.AllocatedSize(), 5);
  field.Destroy<RH>();

  HandlerLog().clear();
  internal::RepeatedPtrFieldBase never_grew;
  never_grew.Clear<RH>();
  never_grew.Destroy<RH>();
  EXPECT(HandlerLog().empty());
  EXPECT_EQ(never_grew.SpaceUsedExcludingSelf<RH>(), 0);
}

TEST_CASE("Destroy hands every held object to Delete, ascending, and frees only a heap block") {
  internal::RepeatedPtrFieldBase field;
  Fill(&field, 2, 1);
  DestroyedValues().clear();
  field.Destroy<RH>();
  EXPECT_EQ(HandlerLog(), (std::vector<std::string>{"delete 1", "delete 2", "delete 0"}));
  EXPECT_EQ(DestroyedValues(), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Words(field).rep, nullptr);
  EXPECT_EQ(Words(field).current_size, 2);
  EXPECT_EQ(Words(field).total_size, 4);

  Arena arena;
  internal::RepeatedPtrFieldBase on_arena(&arena);
  Fill(&on_arena, 2, 1);
  DestroyedValues().clear();
  const uint64 used = arena.SpaceUsed();
  on_arena.Destroy<RH>();
  EXPECT_EQ(HandlerLog(), (std::vector<std::string>{"delete 1", "delete 2", "delete 0"}));
  EXPECT(DestroyedValues().empty());
  EXPECT_EQ(Words(on_arena).rep, nullptr);
  EXPECT_EQ(arena.SpaceUsed(), used);
  arena.Reset();
  EXPECT_EQ(DestroyedValues().size(), 3u);
}

TEST_CASE("The space figure counts every slot, the header and every held object") {
  internal::RepeatedPtrFieldBase field;
  EXPECT_EQ(field.SpaceUsedExcludingSelf<RH>(), 0);
  Fill(&field, 3, 2);
  const int figure = 8 * 8 + 8 + 5 * static_cast<int>(sizeof(HeapMessage));
  EXPECT_EQ(field.SpaceUsedExcludingSelf<RH>(), figure);
  field.Clear<RH>();
  EXPECT_EQ(field.SpaceUsedExcludingSelf<RH>(), figure);
  field.Reserve(20);
  EXPECT_EQ(field.SpaceUsedExcludingSelf<RH>(), figure + (20 - 8) * 8);
  field.Destroy<RH>();
}

// Runs body in a child that must die with the whole check text, named for
// the repeated-field header, before the handler was called at all.
void ExpectCheckFailure(const std::function<void()>& body, const std::string& text) {
  const testing::ChildResult result = testing::RunInChild([&] {
    g_print_handler_calls = true;
    body();
  });
  if (result.skipped) return;
  const std::string message = "Check failed: " + text + " \n";
  EXPECT_MESSAGE(testing::DiedWith(result, message), result.Describe());
  // The log line's prefix names the header.
  const size_t at = result.err.find(message);
  const size_t line_start = result.err.rfind('\n', at) + 1;  // 0 when it is the first line
  EXPECT_MESSAGE(result.err.substr(line_start, at - line_start).find("repeated_field.h:") !=
                     std::string::npos,
                 result.Describe());
  EXPECT_MESSAGE(result.out.find("handler:") == std::string::npos, result.out);
}

TEST_CASE("Failed checks of the core name their condition and values and change nothing first") {
  const struct {
    const char* what;
    int live;
    int cleared;
    std::function<void(internal::RepeatedPtrFieldBase*)> call;
    const char* text;
  } kCases[] = {
      {"Get(-1)", 2, 0, [](internal::RepeatedPtrFieldBase* f) { f->Get<RH>(-1); },
       "index >= 0 (-1 vs. 0)"},
      {"Get(size) over a cleared object", 2, 1,
       [](internal::RepeatedPtrFieldBase* f) { f->Get<RH>(2); }, "index < current_size_ (2 vs. 2)"},
      {"Get(0) with no array", 0, 0, [](internal::RepeatedPtrFieldBase* f) { f->Get<RH>(0); },
       "index < current_size_ (0 vs. 0)"},
      {"Mutable(-1)", 2, 0, [](internal::RepeatedPtrFieldBase* f) { f->Mutable<RH>(-1); },
       "index >= 0 (-1 vs. 0)"},
      {"Mutable(size) over a cleared object", 3, 1,
       [](internal::RepeatedPtrFieldBase* f) { f->Mutable<RH>(3)->set_value(0); },
       "index < current_size_ (3 vs. 3)"},
      {"Delete(-1)", 2, 0, [](internal::RepeatedPtrFieldBase* f) { f->Delete<RH>(-1); },
       "index >= 0 (-1 vs. 0)"},
      {"Delete(size) over a cleared object", 2, 2,
       [](internal::RepeatedPtrFieldBase* f) { f->Delete<RH>(2); },
       "index < current_size_ (2 vs. 2)"},
      {"RemoveLast on an empty field with cleared objects", 0, 2,
       [](internal::RepeatedPtrFieldBase* f) { f->RemoveLast<RH>(); }, "current_size_ > 0 (0 vs. 0)"},
      {"Clear with a negative size", 2, 0,
       [](internal::RepeatedPtrFieldBase* f) {
         SetCurrentSize(f, -1);
         f->Clear<RH>();
       },
       "n >= 0 (-1 vs. 0)"},
      // With a size below zero both index checks fail: the lower bound is
      // the one reported.
      {"Get(-1) with a negative size", 2, 0,
       [](internal::RepeatedPtrFieldBase* f) {
         SetCurrentSize(f, -2);
         f->Get<RH>(-1);
       },
       "index >= 0 (-1 vs. 0)"},
  };
  for (const auto& c : kCases) {
    const std::string what = c.what;
    CAPTURE(what);
    for (Arena* arena : {static_cast<Arena*>(nullptr), new Arena}) {
      CAPTURE(arena != nullptr);
      internal::RepeatedPtrFieldBase field(arena);
      Fill(&field, c.live, c.cleared);
      ExpectCheckFailure([&] { c.call(&field); }, c.text);
      EXPECT_EQ(field.size(), c.live);
      EXPECT_EQ(field.AllocatedSize(), c.live + c.cleared);
      field.Destroy<RH>();
      delete arena;
    }
  }
}

// ---- Merging, copying and adopting

// An element type adopted in the plain form, as the legacy message types
// are: stored as it is, never copied.
class PlainMessage : public test::Element<PlainMessage> {
 public:
  std::string GetTypeName() const override { return "proto2.test.PlainMessage"; }
  void MergeFrom(const Message& from) override { MergeValue(*down_cast<const PlainMessage*>(&from)); }
};

}  // namespace

namespace internal {
template <>
struct TypeImplementsMergeBehavior<PlainMessage> : base::integral_constant<bool, false> {};
}  // namespace internal

namespace {

// A field of ArenaMessage (arena-aware adoption) holding the values of
// live, then cleared objects that were given the values of cleared.
template <typename Field>
void FillField(Field* field, const std::vector<int>& live, const std::vector<int>& cleared) {
  for (int v : live) field->Add()->set_value(v);
  for (size_t i = 0; i < cleared.size(); ++i) field->Add();
  for (size_t i = 0; i < cleared.size(); ++i) field->RemoveLast();
  for (size_t i = 0; i < cleared.size(); ++i) {
    field->mutable_data()[live.size() + i]->set_value(cleared[i]);
  }
}
template <typename Field>
std::vector<int> Values(const Field& field) {
  std::vector<int> values;
  for (const auto& element : field) values.push_back(element.value());
  return values;
}

TEST_CASE("Merging grows the array once, reuses cleared objects first and copies the source") {
  const struct {
    int live;
    int cleared;
    int merged;
    int capacity;   // after the merge
    int allocated;  // after the merge
  } kCases[] = {
      {1, 0, 10, 11, 11},  // one growth, to exactly the request
      {0, 3, 2, 4, 3},     // k >= n: nothing created, one object stays cleared
      {1, 2, 5, 8, 6},     // k < n: both reused, three created
      {0, 0, 0, 0, 0},     // an empty source changes nothing
  };
  for (const auto& c : kCases) {
    CAPTURE(c.live);
    CAPTURE(c.cleared);
    CAPTURE(c.merged);
    for (Arena* arena : {static_cast<Arena*>(nullptr), new Arena}) {
      CAPTURE(arena != nullptr);
      {
        RepeatedPtrField<ArenaMessage> field(arena);
        FillField(&field, std::vector<int>(c.live, 7), {});
        for (int i = 0; i < c.cleared; ++i) field.Add();
        for (int i = 0; i < c.cleared; ++i) field.RemoveLast();
        const std::vector<ArenaMessage*> held(field.mutable_data(),
                                              field.mutable_data() + field.AllocatedSize());
        RepeatedPtrField<ArenaMessage> source;
        for (int i = 0; i < c.merged; ++i) source.Add()->set_value(100 + i);
        field.MergeFrom(source);
        EXPECT_EQ(field.Capacity(), c.capacity);
        EXPECT_EQ(field.AllocatedSize(), c.allocated);
        REQUIRE(field.size() == c.live + c.merged);
        for (int i = 0; i < c.merged; ++i) {
          const ArenaMessage& copy = field.Get(c.live + i);
          EXPECT_EQ(copy.value(), 100 + i);
          EXPECT_NE(&copy, &source.Get(i));
          EXPECT_EQ(copy.GetArenaNoVirtual(), arena);
          if (c.live + i < static_cast<int>(held.size())) EXPECT_EQ(&copy, held[c.live + i]);
        }
        for (int i = 0; i < c.live; ++i) EXPECT_EQ(field.mutable_data()[i], held[i]);
        if (c.merged > 0) {
          field.Mutable(c.live)->set_value(-1);
          EXPECT_EQ(source.Get(0).value(), 100);
        }
        EXPECT_EQ(source.size(), c.merged);
      }
      delete arena;
    }
  }
  // Nothing allocated for an empty source, not even the array.
  RepeatedPtrField<std::string> bare, empty;
  bare.MergeFrom(empty);
  EXPECT_EQ(bare.data(), nullptr);
}

TEST_CASE("Merging reads only the source's live elements and merges across arenas") {
  Arena a, b;
  RepeatedPtrField<ArenaMessage> source(&a);
  FillField(&source, {1, 2}, {0});
  RepeatedPtrField<ArenaMessage> onto_b(&b);
  onto_b.MergeFrom(source);
  EXPECT_EQ(Values(onto_b), (std::vector<int>{1, 2}));
  for (const ArenaMessage& m : onto_b) EXPECT_EQ(m.GetArenaNoVirtual(), &b);
  RepeatedPtrField<ArenaMessage> onto_heap;
  onto_heap.MergeFrom(source);
  for (const ArenaMessage& m : onto_heap) EXPECT_EQ(m.GetArenaNoVirtual(), nullptr);

  RepeatedPtrField<std::string> strings;
  strings.Add()->assign("x");
  RepeatedPtrField<std::string> strings_on_a(&a);
  strings_on_a.MergeFrom(strings);
  strings_on_a.MergeFrom(strings);
  EXPECT_EQ(strings_on_a.size(), 2);
  EXPECT_EQ(strings_on_a.Get(1), "x");
}

TEST_CASE("Merging a field into itself is fatal, copying it onto itself does nothing") {
  RepeatedPtrField<std::string> empty;
  EXPECT_DEATH(empty.MergeFrom(empty), "Check failed: &other != this (");
  RepeatedPtrField<std::string> field;
  field.Add()->assign("a");
  EXPECT_DEATH(field.MergeFrom(field), "Check failed: &other != this (");
  const std::string* a = &field.Get(0);
  field.CopyFrom(field);
  EXPECT_EQ(field.size(), 1);
  EXPECT_EQ(&field.Get(0), a);

  // Copying an empty field leaves every former element cleared, none freed.
  DestroyedValues().clear();
  RepeatedPtrField<HeapMessage> messages;
  FillField(&messages, {1, 2, 3}, {});
  messages.CopyFrom(RepeatedPtrField<HeapMessage>());
  EXPECT_EQ(messages.size(), 0);
  EXPECT_EQ(messages.AllocatedSize(), 3);
  EXPECT(DestroyedValues().empty());
}

// The element a field adopts, and where each of its objects ends up.
struct AdoptionCase {
  const char* what;
  int live;
  int cleared;
  int capacity;  // reserved before filling; 0 for no array
  int after_size;
  int after_allocated;
  int after_capacity;
  bool gives_up_cleared;  // the first cleared object is deleted or left to the arena
};
const AdoptionCase kAdoptionCases[] = {
    {"free slot, cleared objects", 2, 1, 4, 3, 4, 4, false},
    {"no array", 0, 0, 0, 1, 1, 4, false},
    {"every slot live", 4, 0, 4, 5, 5, 8, false},
    {"full, with cleared objects", 2, 2, 4, 3, 4, 4, true},
    {"free slot, no cleared objects", 2, 0, 4, 3, 3, 4, false},
};

// Runs every row on field, adopting an element made by make; checks the
// counters, that the element is stored at the old size, and what became of
// the cleared objects. Cleared objects hold 50, 51, ... to tell them apart.
template <typename Field, typename Make>
void CheckAdoptionRows(Arena* arena, const Make& make) {
  for (const AdoptionCase& c : kAdoptionCases) {
    CAPTURE(c.what);
    DestroyedValues().clear();
    {
      Field field(arena);
      if (c.capacity > 0) field.Reserve(c.capacity);
      std::vector<int> cleared;
      for (int i = 0; i < c.cleared; ++i) cleared.push_back(50 + i);
      FillField(&field, std::vector<int>(c.live, 1), cleared);
      auto* value = make();
      value->set_value(9);
      field.AddAllocated(value);
      EXPECT_EQ(field.size(), c.after_size);
      EXPECT_EQ(field.AllocatedSize(), c.after_allocated);
      EXPECT_EQ(field.Capacity(), c.after_capacity);
      EXPECT_EQ(field.mutable_data()[c.live], value);
      std::vector<int> slots;
      for (int i = 0; i < field.AllocatedSize(); ++i) slots.push_back(field.mutable_data()[i]->value());
      std::vector<int> expected(c.live, 1);
      expected.push_back(9);
      // The first cleared object moves behind the others, or is given up.
      for (int i = 1; i < c.cleared; ++i) expected.push_back(50 + i);
      if (c.cleared > 0 && !c.gives_up_cleared) expected.push_back(50);
      EXPECT_EQ(slots, expected);
      const bool deleted = !DestroyedValues().empty();
      EXPECT_EQ(deleted, c.gives_up_cleared && arena == nullptr);
      if (deleted) EXPECT_EQ(DestroyedValues(), std::vector<int>{50});
    }
    if (arena != nullptr) arena->Reset();
  }
}

TEST_CASE("Adoption follows the counter table in both forms, on the heap and on an arena") {
  SUBCASE("arena-aware form, same arena") {
    CheckAdoptionRows<RepeatedPtrField<ArenaMessage>>(nullptr, [] { return new ArenaMessage; });
    Arena arena;
    CheckAdoptionRows<RepeatedPtrField<ArenaMessage>>(
        &arena, [&] { return Arena::CreateMaybeMessage<ArenaMessage>(&arena, nullptr); });
  }
  SUBCASE("plain form") {
    // The lite base has no MergeFrom of its own: its elements are stored as
    // they are, whatever their arena.
    static_assert(!internal::TypeImplementsMergeBehavior<MessageLite>::value);
    static_assert(internal::TypeImplementsMergeBehavior<Message>::value);
    static_assert(internal::TypeImplementsMergeBehavior<std::string>::value);
    static_assert(internal::TypeImplementsMergeBehavior<ReflectiveMessage>::value);
    CheckAdoptionRows<RepeatedPtrField<PlainMessage>>(nullptr, [] { return new PlainMessage; });
    Arena arena;
    CheckAdoptionRows<RepeatedPtrField<PlainMessage>>(
        &arena, [&] { return Arena::CreateMaybeMessage<PlainMessage>(&arena, nullptr); });
  }
}

TEST_CASE("Arena-aware adoption hands heap elements to the field's arena and copies foreign ones") {
  Arena field_arena, other_arena;
  DestroyedValues().clear();
  {
    // Heap element, arena field: the pointer itself, deleted by the arena.
    RepeatedPtrField<HeapMessage> on_arena(&field_arena);
    HeapMessage* heap = new HeapMessage;
    heap->set_value(3);
    on_arena.AddAllocated(heap);
    EXPECT_EQ(on_arena.mutable_data()[0], heap);
    // A string reports no arena: it is always handed over.
    RepeatedPtrField<std::string> strings(&field_arena);
    std::string* s = new std::string(100, 's');
    strings.AddAllocated(s);
    EXPECT_EQ(strings.mutable_data()[0], s);
  }
  EXPECT(DestroyedValues().empty());
  field_arena.Reset();
  EXPECT_EQ(DestroyedValues(), std::vector<int>{3});

  const struct {
    const char* what;
    Arena* element;
    Arena* field;
    bool copied;
  } kCases[] = {
      {"arena element, heap field", &other_arena, nullptr, true},
      {"arena element, field on another arena", &other_arena, &field_arena, true},
      {"same arena", &field_arena, &field_arena, false},
      {"both on the heap", nullptr, nullptr, false},
  };
  for (const auto& c : kCases) {
    CAPTURE(c.what);
    for (bool full : {false, true}) {
      CAPTURE(full);
      RepeatedPtrField<ArenaMessage> field(c.field);
      if (full) FillField(&field, {1, 1, 1, 1}, {});
      ArenaMessage* value = Arena::CreateMaybeMessage<ArenaMessage>(c.element, nullptr);
      value->set_value(5);
      field.AddAllocated(value);
      const ArenaMessage* stored = field.mutable_data()[field.size() - 1];
      EXPECT_EQ(stored == value, !c.copied);
      EXPECT_EQ(stored->value(), 5);
      EXPECT_EQ(stored->GetArenaNoVirtual(), c.field);
      if (c.copied) EXPECT_EQ(value->value(), 5);  // stays on its own arena
    }
  }
  EXPECT_DEATH(RepeatedPtrField<ArenaMessage>().AddAllocated(nullptr),
               "Check failed: value != nullptr ");
}

TEST_CASE("Plain adoption and UnsafeArenaAddAllocated store the pointer and never copy") {
  Arena a, b;
  internal::RepeatedPtrFieldBase lite(&a);
  typedef RepeatedPtrField<MessageLite>::TypeHandler LiteHandler;
  test::Nested* on_b = Arena::CreateMaybeMessage<test::Nested>(&b, nullptr);
  lite.AddAllocated<LiteHandler>(on_b);
  EXPECT_EQ(lite.raw_data()[0], on_b);
  lite.Destroy<LiteHandler>();

  RepeatedPtrField<ArenaMessage> field(&a);
  ArenaMessage* on_other = Arena::CreateMaybeMessage<ArenaMessage>(&b, nullptr);
  field.UnsafeArenaAddAllocated<RepeatedPtrField<ArenaMessage>::TypeHandler>(on_other);
  EXPECT_EQ(field.mutable_data()[0], on_other);
}

// ---- The typed field

TEST_CASE("A copy-constructed field is on the heap with new copies; assignment keeps the arena") {
  Arena arena;
  RepeatedPtrField<ArenaMessage> source(&arena);
  FillField(&source, {1, 2, 3}, {0, 0});
  RepeatedPtrField<ArenaMessage> copy(source);
  EXPECT_EQ(copy.GetArenaNoVirtual(), nullptr);
  EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(copy.AllocatedSize(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(&copy.Get(i), &source.Get(i));
    EXPECT_EQ(copy.Get(i).GetArenaNoVirtual(), nullptr);
  }

  RepeatedPtrField<ArenaMessage> assigned(&arena);
  FillField(&assigned, {9}, {});
  const ArenaMessage* reused = &assigned.Get(0);
  assigned = copy;
  EXPECT_EQ(assigned.GetArenaNoVirtual(), &arena);
  EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(&assigned.Get(0), reused);
  for (const ArenaMessage& m : assigned) EXPECT_EQ(m.GetArenaNoVirtual(), &arena);

  const ArenaMessage* first = &copy.Get(0);
  RepeatedPtrField<ArenaMessage>& self = copy;
  copy = self;
  EXPECT_EQ(copy.size(), 3);
  EXPECT_EQ(&copy.Get(0), first);
}

TEST_CASE("Add returns an empty element, on the heap and on an arena") {
  Arena arena;
  for (Arena* where : {static_cast<Arena*>(nullptr), &arena}) {
    CAPTURE(where != nullptr);
    RepeatedPtrField<std::string> strings(where);
    EXPECT(strings.Add()->empty());
    RepeatedPtrField<ArenaMessage> messages(where);
    ArenaMessage* m = messages.Add();
    EXPECT(!m->has_value());
    EXPECT_EQ(m->GetArenaNoVirtual(), where);
    RepeatedPtrField<HeapMessage> heap_kind(where);
    EXPECT(!heap_kind.Add()->has_value());
  }
}

TEST_CASE("Reserve gives a fresh field an array and a space figure but no element") {
  RepeatedPtrField<std::string> field;
  EXPECT_EQ(field.data(), nullptr);
  EXPECT_EQ(field.mutable_data(), nullptr);
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 0);
  field.Reserve(6);
  EXPECT_EQ(field.size(), 0);
  EXPECT(field.empty());
  EXPECT_NE(field.data(), nullptr);
  EXPECT_EQ(field.SpaceUsedExcludingSelf(), 6 * 8 + 8);
  void* const* array = field.raw_data();
  field.Reserve(0);
  EXPECT_EQ(field.raw_data(), array);
}

// ---- Swapping and subranges

TEST_CASE("UnsafeArenaSwap trades everything on one arena and dies across arenas first") {
  Arena arena, other;
  for (Arena* where : {static_cast<Arena*>(nullptr), &arena}) {
    CAPTURE(where != nullptr);
    RepeatedPtrField<ArenaMessage> a(where), b(where), never_grew(where);
    FillField(&a, {1, 2, 3}, {8, 9});
    FillField(&b, {4}, {});
    void* const* a_array = a.raw_data();
    a.UnsafeArenaSwap(&b);
    EXPECT_EQ(Values(a), std::vector<int>{4});
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.raw_data(), a_array);
    EXPECT_EQ(b.AllocatedSize(), 5);
    EXPECT_EQ(a.GetArenaNoVirtual(), where);
    b.UnsafeArenaSwap(&never_grew);
    EXPECT_EQ(b.raw_data(), nullptr);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(never_grew.size(), 3);
    never_grew.UnsafeArenaSwap(&never_grew);
    EXPECT_EQ(Values(never_grew), (std::vector<int>{1, 2, 3}));
  }
  RepeatedPtrField<ArenaMessage> heap, on_arena(&arena), on_other(&other);
  FillField(&heap, {1}, {});
  for (RepeatedPtrField<ArenaMessage>* f : {&on_arena, &on_other}) {
    EXPECT_DEATH(heap.UnsafeArenaSwap(f),
                 "Check failed: GetArenaNoVirtual() == other->GetArenaNoVirtual() ");
  }
  EXPECT_DEATH(on_arena.UnsafeArenaSwap(&on_other),
               "Check failed: GetArenaNoVirtual() == other->GetArenaNoVirtual() ");
}

TEST_CASE("Subrange checks run start, num, then the sum, before anything changes") {
  const struct {
    int start;
    int num;
    const char* text;
  } kCases[] = {
      {-1, 0, "Check failed: start >= 0 (-1 vs. 0) "},
      {0, -1, "Check failed: num >= 0 (-1 vs. 0) "},
      {2, 2, "Check failed: start + num <= size() (4 vs. 3) "},
      {-1, -1, "Check failed: start >= 0 (-1 vs. 0) "},
      {4, -1, "Check failed: num >= 0 (-1 vs. 0) "},
      // The sum does not wrap into a valid range.
      {std::numeric_limits<int>::max(), 1, "Check failed: start + num <= size() (2147483648 vs. 3) "},
  };
  RepeatedPtrField<ArenaMessage> field;
  FillField(&field, {1, 2, 3}, {});
  for (const auto& c : kCases) {
    CAPTURE(c.start);
    CAPTURE(c.num);
    EXPECT_DEATH(field.DeleteSubrange(c.start, c.num), c.text);
    ArenaMessage* out[4];
    EXPECT_DEATH(field.ExtractSubrange(c.start, c.num, out), c.text);
  }
  EXPECT_EQ(Values(field), (std::vector<int>{1, 2, 3}));
}

TEST_CASE("DeleteSubrange destroys heap elements, leaves arena ones and keeps cleared objects reusable") {
  Arena arena;
  for (Arena* where : {static_cast<Arena*>(nullptr), &arena}) {
    CAPTURE(where != nullptr);
    DestroyedValues().clear();
    RepeatedPtrField<HeapMessage> field(where);
    FillField(&field, {1, 2, 3}, {7, 8});
    HeapMessage* x = field.mutable_data()[3];
    const int capacity = field.Capacity();
    field.DeleteSubrange(1, 1);
    EXPECT_EQ(DestroyedValues(), where == nullptr ? std::vector<int>{2} : std::vector<int>{});
    EXPECT_EQ(Values(field), (std::vector<int>{1, 3}));
    EXPECT_EQ(field.AllocatedSize(), 4);
    EXPECT_EQ(field.Capacity(), capacity);
    EXPECT_EQ(field.Add(), x);
    field.DeleteSubrange(field.size(), 0);
    EXPECT_EQ(field.size(), 3);
    RepeatedPtrField<HeapMessage> empty(where);
    empty.DeleteSubrange(0, 0);
    EXPECT_EQ(empty.raw_data(), nullptr);
  }
}

TEST_CASE("ExtractSubrange hands out heap objects: the elements themselves, or copies from an arena") {
  Arena arena;
  for (Arena* where : {static_cast<Arena*>(nullptr), &arena}) {
    CAPTURE(where != nullptr);
    RepeatedPtrField<ArenaMessage> field(where);
    FillField(&field, {1, 2, 3}, {});
    ArenaMessage* a = field.mutable_data()[0];
    ArenaMessage* b = field.mutable_data()[1];
    ArenaMessage* out[2] = {nullptr, nullptr};
    field.ExtractSubrange(0, 2, out);
    EXPECT_EQ(Values(field), std::vector<int>{3});
    EXPECT_EQ(out[0]->value(), 1);
    EXPECT_EQ(out[1]->value(), 2);
    for (ArenaMessage* m : out) EXPECT_EQ(m->GetArenaNoVirtual(), nullptr);
    EXPECT_EQ(out[0] == a && out[1] == b, where == nullptr);
    if (where != nullptr) EXPECT_EQ(a->value(), 1);  // still in the arena
    for (ArenaMessage* m : out) delete m;

    // No array: removed and neither deleted nor handed out. num 0 writes
    // nothing.
    DestroyedValues().clear();
    RepeatedPtrField<ArenaMessage> rest(where);
    FillField(&rest, {4, 5}, {});
    ArenaMessage* kept = rest.mutable_data()[0];
    rest.ExtractSubrange(0, 1, nullptr);
    EXPECT_EQ(Values(rest), std::vector<int>{5});
    EXPECT(DestroyedValues().empty());
    EXPECT_EQ(kept->value(), 4);
    if (where == nullptr) delete kept;
    ArenaMessage* untouched = reinterpret_cast<ArenaMessage*>(&arena);
    rest.ExtractSubrange(1, 0, &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<ArenaMessage*>(&arena));
  }
}

// ---- Iterators

TEST_CASE("Iterators cover exactly the live elements, and are null for a field without an array") {
  RepeatedPtrField<std::string> never_grew;
  EXPECT(never_grew.begin() == never_grew.end());
  EXPECT_EQ(never_grew.end() - never_grew.begin(), 0);
  EXPECT(never_grew.pointer_begin() == never_grew.pointer_end());
  int visits = 0;
  for (const std::string& s : never_grew) visits += static_cast<int>(s.size()) + 1;
  EXPECT_EQ(visits, 0);

  RepeatedPtrField<std::string> field;
  for (const char* s : {"a", "b", "c"}) field.Add()->assign(s);
  EXPECT_EQ(field.end() - field.begin(), field.size());
  EXPECT_EQ(field.pointer_end() - field.pointer_begin(), field.size());
  field.RemoveLast();
  EXPECT_EQ(field.end() - field.begin(), 2);
  field.Clear();
  EXPECT(field.begin() == field.end());

  field.Add()->assign("x");
  RepeatedPtrField<std::string>::iterator it = field.begin();
  RepeatedPtrField<std::string>::const_iterator const_it = it;
  EXPECT(const_it == static_cast<const RepeatedPtrField<std::string>&>(field).begin());
  EXPECT_EQ(&*const_it, &field.Get(0));
  EXPECT_EQ(it->size(), 1u);
  static_assert(std::is_same<std::iterator_traits<decltype(it)>::iterator_category,
                             std::random_access_iterator_tag>::value);
}

TEST_CASE("Sorting by value moves contents; sorting by pointer leaves every element at its address") {
  RepeatedPtrField<std::string> strings;
  for (const char* s : {"pear", "apple", "fig", "kiwi", "date"}) strings.Add()->assign(s);
  std::sort(strings.begin(), strings.end());
  EXPECT_EQ(std::vector<std::string>(strings.begin(), strings.end()),
            (std::vector<std::string>{"apple", "date", "fig", "kiwi", "pear"}));
  EXPECT(std::is_sorted(strings.begin(), strings.end()));

  RepeatedPtrField<HeapMessage> messages;
  std::vector<std::pair<int, const HeapMessage*>> where;
  for (int v : {5, 3, 9, 1, 7, 2}) {
    HeapMessage* m = messages.Add();
    m->set_value(v);
    where.emplace_back(v, m);
  }
  std::sort(messages.pointer_begin(), messages.pointer_end(),
            [](const HeapMessage* x, const HeapMessage* y) { return x->value() < y->value(); });
  EXPECT_EQ(Values(messages), (std::vector<int>{1, 2, 3, 5, 7, 9}));
  for (const auto& [value, address] : where) {
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const HeapMessage& m) { return m.value() == value; });
    EXPECT_EQ(&*found, address);
  }
  // Swapping through the pointer iterators exchanges two pointers.
  const HeapMessage* first = &messages.Get(0);
  std::iter_swap(messages.pointer_begin(), messages.pointer_begin() + 5);
  EXPECT_EQ(&messages.Get(5), first);
  EXPECT_EQ(messages.Get(0).value(), 9);
}

}  // namespace
}  // namespace proto2
