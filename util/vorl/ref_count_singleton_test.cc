#include "util/vorl/ref_count_singleton.h"

#include <unistd.h>

#include <thread>
#include <vector>

#include "testing/death.h"

namespace {

int alive = 0;
int built = 0;

struct Counted {
  Counted() {
    ++alive;
    ++built;
  }
  ~Counted() { --alive; }
};

TEST_CASE("the last release destroys the instance; the next get builds anew") {
  Counted* a = RefCountSingleton<Counted>::get();
  Counted* b = RefCountSingleton<Counted>::get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(alive, 1);
  RefCountSingleton<Counted>::release(a);
  EXPECT_EQ(alive, 1);
  RefCountSingleton<Counted>::release(&b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(built, 1);
  Counted* c = RefCountSingleton<Counted>::get();
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(built, 2);
  RefCountSingleton<Counted>::release(&c);  // count 1 -> 0
  EXPECT_EQ(alive, 0);
}

TEST_CASE("releasing a stale pointer is a recoverable error and changes nothing") {
  testing::ChildResult r = testing::RunInChild([] {
    Counted* first = RefCountSingleton<Counted>::get();
    Counted* stale = first;
    RefCountSingleton<Counted>::release(&first);
    const int64_t errors = RecoverableError::count();
    // A pointer kept after its instance was destroyed, while none exists.
    RefCountSingleton<Counted>::release(&stale);
    bool unchanged = alive == 0 && stale == nullptr;
    // A pointer that never was the instance, while one exists.
    Counted* current = RefCountSingleton<Counted>::get();
    const Counted never_handed_out;
    RefCountSingleton<Counted>::release(&never_handed_out);
    unchanged = unchanged && alive == 2 &&
                RecoverableError::count() == errors + 2;
    RefCountSingleton<Counted>::release(current);  // still counted once
    _exit(unchanged && alive == 1 ? 0 : 1);
  });
  EXPECT(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT(r.err.find("ref_count_singleton:61] RECOVERABLE ERROR: "
                    "RefCountSingleton::release(): invalid pointer\n") !=
         std::string::npos);
}

TEST_CASE("concurrent gets and releases keep one instance at a time") {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        Counted* c = RefCountSingleton<Counted>::get();
        RefCountSingleton<Counted>::release(&c);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(alive, 0);
}

}  // namespace
