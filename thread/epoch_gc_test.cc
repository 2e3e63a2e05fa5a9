#include "thread/epoch_gc.h"

#include <atomic>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace {

std::vector<int> g_freed;

void Record(const void* arg) { g_freed.push_back(*static_cast<const int*>(arg)); }

struct Counted {
  explicit Counted(int* d) : destroyed(d) {}
  ~Counted() { ++*destroyed; }
  int* destroyed;
};

TEST_CASE("EGC frees its object once, at a later GC, never during Delete") {
  int destroyed = 0;
  EpochGC gc;
  EGC<Counted>::Delete(&gc, new Counted(&destroyed));
  EXPECT_EQ(destroyed, 0);
  gc.GC();
  gc.GC();
  EXPECT_EQ(destroyed, 0);
  gc.GC();  // makes the recording epoch current again
  EXPECT_EQ(destroyed, 1);
  gc.WaitForReadersToLeave();
  EXPECT_EQ(destroyed, 1);

  EGC<Counted>::Delete(&gc, nullptr);  // nothing queued
  gc.GCIfNecessary(2147483647, 0);
  EXPECT_EQ(gc.Enter(), 0);  // no GC ran: still epoch 0
  gc.Leave(0);
}

TEST_CASE("deletions run in the order they were recorded, across blocks of sixty") {
  g_freed.clear();
  std::vector<int> values(61);
  {
    EpochGC gc;
    for (int i = 0; i < 61; ++i) {
      values[i] = i;
      gc.Delete(&Record, &values[i]);
    }
    EXPECT(g_freed.empty());
  }  // destruction runs everything
  REQUIRE_EQ(g_freed.size(), 61u);
  for (int i = 0; i < 61; ++i) EXPECT_EQ(g_freed[i], i);
}

TEST_CASE("GCIfNecessary runs by pending count or by age") {
  EpochGC gc;
  int v = 1;
  // A new collector has never run: any finite age is exceeded.
  gc.GCIfNecessary(1000000, 1000);
  EXPECT_EQ(gc.Enter(), 1);
  gc.Leave(1);
  gc.GCIfNecessary(1000000, 1000);  // just ran: neither reason holds
  EXPECT_EQ(gc.Enter(), 1);
  gc.Leave(1);
  gc.Delete(&Record, &v);
  gc.GCIfNecessary(2147483647, 1);  // 1 pending is not more than 1
  EXPECT_EQ(gc.Enter(), 1);
  gc.Leave(1);
  gc.GCIfNecessary(2147483647, 0);
  EXPECT_EQ(gc.Enter(), 2);
  gc.Leave(2);
  gc.GCIfNecessary(2147483647, -1);  // negative: always
  EXPECT_EQ(gc.Enter(), 0);
  gc.Leave(0);
}

TEST_CASE("a GC waits for the readers of the epoch it makes current") {
  int destroyed = 0;
  EpochGC gc;
  const long e = gc.Enter();
  EGC<Counted>::Delete(&gc, new Counted(&destroyed));
  gc.GC();
  gc.GC();
  std::atomic<bool> left{false};
  bool left_seen_by_gc = false;
  std::thread collector([&] {
    gc.GC();  // must wait for the reader of epoch e
    left_seen_by_gc = left.load();
  });
  left.store(true);
  gc.Leave(e);
  collector.join();
  EXPECT(left_seen_by_gc);
  EXPECT_EQ(destroyed, 1);
}

TEST_CASE("leaving a section that was never entered is fatal") {
  EXPECT_DEATH(EpochGC().Leave(0), "Check failed: x >= 0 ");
}

}  // namespace
