#include "net/proto2/public/repeated_field.h"

#include <string>
#include <vector>

#include "net/proto2/internal/test_messages.h"
#include "net/proto2/public/arena.h"
#include "strings/cord.h"
#include "testing/death.h"
#include "testing/test.h"

namespace proto2 {
namespace {

using test::Nested;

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
  Nested* third = field.data()[2];
  EXPECT_EQ(field.Add(), third);
  field.Add();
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
  field.data()[3]->set_name("cleared-last");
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

}  // namespace
}  // namespace proto2
