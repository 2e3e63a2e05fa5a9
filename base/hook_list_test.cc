#include "base/hook_list.h"

#include <stddef.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

using base::internal::HookList;
using base::internal::kHookListCapacity;

typedef void (*NewHook)(const void* ptr, size_t size);

int calls[8];
template <int N>
void Hook(const void*, size_t) {
  ++calls[N];
}
const NewHook kHooks[8] = {&Hook<0>, &Hook<1>, &Hook<2>, &Hook<3>,
                           &Hook<4>, &Hook<5>, &Hook<6>, &Hook<7>};

std::vector<NewHook> Contents(const HookList<NewHook>& list) {
  NewHook out[kHookListCapacity];
  const int n = list.Traverse(out, kHookListCapacity);
  return std::vector<NewHook>(out, out + n);
}

TEST_CASE("a zero-filled hook list is empty and traverses to nothing") {
  static HookList<NewHook> list;  // static storage: zero before any code
  EXPECT(list.empty());
  EXPECT_EQ(list.used_end, 0);
  EXPECT(Contents(list).empty());
}

TEST_CASE("seven hooks fit; the eighth Add fails and changes nothing") {
  HookList<NewHook> list = {};
  for (int i = 0; i < kHookListCapacity; ++i) {
    CAPTURE(i);
    EXPECT(list.Add(kHooks[i]));
  }
  EXPECT_EQ(list.used_end, 7);
  EXPECT_FALSE(list.Add(kHooks[7]));
  EXPECT_EQ(list.used_end, 7);
  const std::vector<NewHook> expected(kHooks, kHooks + 7);
  EXPECT(Contents(list) == expected);
}

TEST_CASE("Add and Remove refuse a null hook without taking the lock") {
  HookList<NewHook> list = {};
  base::internal::hooklist_spinlock.Lock();  // would deadlock if taken
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_FALSE(list.Remove(nullptr));
  base::internal::hooklist_spinlock.Unlock();
  EXPECT(list.empty());
}

TEST_CASE("removing a hook that is absent fails") {
  HookList<NewHook> list = {};
  EXPECT_FALSE(list.Remove(kHooks[0]));
  list.Add(kHooks[1]);
  EXPECT_FALSE(list.Remove(kHooks[0]));
  EXPECT(Contents(list) == std::vector<NewHook>{kHooks[1]});
}

TEST_CASE("removing the only hook empties the list") {
  HookList<NewHook> list = {};
  list.Add(kHooks[3]);
  EXPECT_FALSE(list.empty());
  EXPECT(list.Remove(kHooks[3]));
  EXPECT(list.empty());
  EXPECT_EQ(list.used_end, 0);
}

TEST_CASE("a middle removal leaves a hole that the next Add fills") {
  HookList<NewHook> list = {};
  for (int i = 0; i < 3; ++i) list.Add(kHooks[i]);
  EXPECT(list.Remove(kHooks[1]));
  EXPECT_EQ(list.used_end, 3);
  EXPECT_EQ(list.slots[1], 0);
  EXPECT(Contents(list) == (std::vector<NewHook>{kHooks[0], kHooks[2]}));
  EXPECT(list.Add(kHooks[5]));
  EXPECT_EQ(list.used_end, 3);
  EXPECT(Contents(list) ==
         (std::vector<NewHook>{kHooks[0], kHooks[5], kHooks[2]}));
}

TEST_CASE("removing the highest hook lowers used_end past the holes below") {
  // Seven slots; every row removes hooks in order and checks used_end.
  struct Case {
    const char* name;
    std::vector<int> removals;  // slots of kHooks[slot] to remove, in order
    int used_end;
  };
  const Case cases[] = {
      {"top only", {6}, 6},
      {"hole then top", {5, 6}, 5},
      {"holes 1..5 then top", {1, 2, 3, 4, 5, 6}, 1},
      {"everything from the top", {6, 5, 4, 3, 2, 1, 0}, 0},
      {"bottom hole then top", {0, 6}, 6},
      {"middle removal", {3}, 7},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    HookList<NewHook> list = {};
    for (int i = 0; i < kHookListCapacity; ++i) list.Add(kHooks[i]);
    for (int slot : c.removals) EXPECT(list.Remove(kHooks[slot]));
    EXPECT_EQ(list.used_end, c.used_end);
  }
  // The case of slots 0 and 2 occupied, 1 empty: removing 2 gives 1.
  HookList<NewHook> list = {};
  list.Add(kHooks[0]);
  list.Add(kHooks[1]);
  list.Add(kHooks[2]);
  list.Remove(kHooks[1]);
  list.Remove(kHooks[2]);
  EXPECT_EQ(list.used_end, 1);
}

TEST_CASE("Traverse copies at most n hooks, lowest slots first") {
  HookList<NewHook> list = {};
  for (int i = 0; i < 5; ++i) list.Add(kHooks[i]);
  list.Remove(kHooks[1]);
  struct Case {
    int n;
    std::vector<NewHook> expected;
  };
  const Case cases[] = {
      {-1, {}},
      {0, {}},
      {1, {kHooks[0]}},
      {2, {kHooks[0], kHooks[2]}},
      {4, {kHooks[0], kHooks[2], kHooks[3], kHooks[4]}},
      {7, {kHooks[0], kHooks[2], kHooks[3], kHooks[4]}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.n);
    NewHook out[kHookListCapacity] = {};
    const int got = list.Traverse(out, c.n);
    EXPECT_EQ(got, static_cast<int>(c.expected.size()));
    EXPECT(std::vector<NewHook>(out, out + got) == c.expected);
  }
}

TEST_CASE("a hook added twice runs twice and Remove takes the lower copy") {
  HookList<NewHook> list = {};
  list.Add(kHooks[0]);
  list.Add(kHooks[4]);
  list.Add(kHooks[0]);
  calls[0] = 0;
  NewHook out[kHookListCapacity];
  const int n = list.Traverse(out, kHookListCapacity);
  for (int i = 0; i < n; ++i) out[i](nullptr, 0);
  EXPECT_EQ(calls[0], 2);
  EXPECT(list.Remove(kHooks[0]));
  EXPECT_EQ(list.slots[0], 0);
  EXPECT(Contents(list) == (std::vector<NewHook>{kHooks[4], kHooks[0]}));
}

TEST_CASE("lists of other hook types share the same code and lock") {
  typedef int (*MunmapReplacement)(const void* ptr, size_t size, int* result);
  struct Local {
    static int Replace(const void*, size_t, int* result) {
      *result = 7;
      return 1;
    }
  };
  HookList<MunmapReplacement> list = {};
  EXPECT(list.Add(&Local::Replace));
  MunmapReplacement out[kHookListCapacity];
  REQUIRE_EQ(list.Traverse(out, kHookListCapacity), 1);
  int result = 0;
  EXPECT_EQ(out[0](nullptr, 0, &result), 1);
  EXPECT_EQ(result, 7);
}

TEST_CASE("readers never see a hole-free end with an unwritten slot") {
  // One writer adds and removes while readers traverse: every hook a
  // reader copies is one of the registered ones, never a torn or zero word.
  static HookList<NewHook> list;
  std::atomic<bool> stop{false};
  std::atomic<long> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        NewHook out[kHookListCapacity];
        const int n = list.Traverse(out, kHookListCapacity);
        for (int i = 0; i < n; ++i) {
          bool known = false;
          for (NewHook h : kHooks) known |= (h == out[i]);
          if (!known) bad.fetch_add(1);
        }
      }
    });
  }
  for (int round = 0; round < 20000; ++round) {
    const int a = round % 7, b = (round * 3) % 7;
    list.Add(kHooks[a]);
    list.Add(kHooks[b]);
    list.Remove(kHooks[a]);
    list.Remove(kHooks[b]);
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT(list.empty());
}

}  // namespace
