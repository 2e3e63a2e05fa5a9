#include "util/vorl/lazy_static_ptr.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

struct Zeroed {
  int a;
  long b;
  char* c;
};

// Counts its constructions; the constructor takes a moment, so racing
// threads arrive while it runs.
std::atomic<int> slow_constructions{0};
struct Slow {
  Slow() {
    slow_constructions.fetch_add(1);
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
  }
};

struct Pair {
  Pair(const char* text, int n) : text(text), n(n) {}
  std::string text;
  int n;
};

struct Three {
  Three(int a, int b, int c) : sum(a + b + c) {}
  int sum;
};

constinit vorl::LazyStaticPtr<Zeroed> zeroed;
constinit vorl::LazyStaticPtr<Slow> slow;
constinit vorl::LazyStaticPtr<std::string, const char*> text = {"stored"};
constinit vorl::LazyStaticPtr<Pair, const char*, int> pair = {"two", 2};
constinit vorl::LazyStaticPtr<const std::string, const char*> constant = {"fixed"};
constinit vorl::LazyStaticPtr<Three, int, int, int> three = {1, 2, 3};
constinit vorl::LazyStaticPtr<std::string, const char*> changed = {"before"};
constinit vorl::LazyStaticPtr<std::string, const char*> never_used = {"idle"};
constinit vorl::LazyStaticPtr<std::string, const char*> at_exit = {"still here"};

static_assert(std::is_aggregate_v<vorl::LazyStaticPtr<Pair, const char*, int>>);
static_assert(std::is_trivially_destructible_v<vorl::LazyStaticPtr<std::string, const char*>>);

TEST_CASE("the holder is initialised at load time with its arguments, a null pointer and an idle word") {
  EXPECT(never_used.ptr_ == nullptr);
  EXPECT_EQ(never_used.once_.state, 0);
  EXPECT_EQ(std::string(never_used.arg1_), "idle");
}

TEST_CASE("the first use builds the object from the stored arguments; later uses return it") {
  std::string* first = text.get();
  REQUIRE(first != nullptr);
  EXPECT_EQ(*first, "stored");
  EXPECT(text.get() == first);
  EXPECT(&*text == first);
  EXPECT_EQ(text->size(), 6u);
  EXPECT_EQ(text.once_.state, 0x3F2D8AB0);

  EXPECT_EQ(pair->text, "two");
  EXPECT_EQ(pair->n, 2);
  EXPECT_EQ(three->sum, 6);
}

TEST_CASE("a holder without arguments value-initialises its object") {
  EXPECT_EQ(zeroed->a, 0);
  EXPECT_EQ(zeroed->b, 0);
  EXPECT(zeroed->c == nullptr);
}

TEST_CASE("the arguments used are those stored when the first use happens") {
  changed.arg1_ = "after";
  EXPECT_EQ(*changed, "after");
}

TEST_CASE("a holder of a const type hands out pointers to const") {
  static_assert(std::is_same_v<decltype(constant.get()), const std::string*>);
  EXPECT_EQ(*constant, "fixed");
}

TEST_CASE("threads racing for a fresh holder build the object once and all get it") {
  std::atomic<bool> go{false};
  std::vector<Slow*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) {
      }
      seen[i] = slow.get();
    });
  }
  go.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(slow_constructions.load(), 1);
  for (Slow* s : seen) EXPECT(s == slow.get());
  EXPECT(slow.get() != nullptr);
}

// Uses a lazy static from the destructor of a static object at exit.
struct UsesAtExit {
  ~UsesAtExit() {
    const std::string& s = *at_exit;
    if (write(1, s.data(), s.size()) < 0) _exit(3);
  }
};

TEST_CASE("the built object is alive while static objects are destroyed at exit") {
  const testing::ChildResult r = testing::RunInChild([] {
    at_exit.get();
    static UsesAtExit user;
    exit(0);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "still here");
}

}  // namespace
