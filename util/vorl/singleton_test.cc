#include "util/vorl/singleton.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

std::atomic<int> constructions{0};

struct Slow {
  Slow() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    constructions++;
  }
  int value = 7;
};

// A type without a user-provided constructor is zero-filled first.
struct Plain {
  int a;
  double b;
  void* c;
};

struct Special {
  int how = 0;
};

}  // namespace

template <>
Special* Singleton<Special>::CreateInstance() {
  Special* s = new Special;
  s->how = 99;
  return s;
}

namespace {

TEST_CASE("threads calling get at once share one instance, built once") {
  std::vector<std::thread> threads;
  std::vector<Slow*> seen(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = Singleton<Slow>::get(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(constructions.load(), 1);
  for (Slow* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(seen[0]->value, 7);
  EXPECT_EQ(Singleton<Slow>::get(), seen[0]);
}

TEST_CASE("instances are value-initialised unless the type says otherwise") {
  Plain* p = Singleton<Plain>::get();
  EXPECT_EQ(p->a, 0);
  EXPECT_EQ(p->b, 0.0);
  EXPECT_EQ(p->c, nullptr);
  EXPECT_EQ(Singleton<Special>::get()->how, 99);
}

TEST_CASE("UnsafeReset lets the next get build a new instance") {
  const int before = constructions.load();
  Singleton<Slow>::get();
  Singleton<Slow>::UnsafeReset();
  Slow* fresh = Singleton<Slow>::get();
  EXPECT_EQ(constructions.load(), before + 1);
  EXPECT_EQ(Singleton<Slow>::get(), fresh);
}

}  // namespace
