#include "thread/epoch_gc.h"

#include <unistd.h>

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

// A node whose deletion records the deletion of the next one, as freeing
// one link of a retired chain does.
struct Link {
  EpochGC* gc;
  Link* next;
  int* freed;
  static void Free(const void* p) {
    const Link* link = static_cast<const Link*>(p);
    if (link->next != nullptr) link->gc->Delete(&Free, link->next);
    ++*link->freed;
    delete link;
  }
};

TEST_CASE("destruction runs the deletions that deletion functions record") {
  for (int length : {1, 2, 3, 7}) {
    CAPTURE(length);
    int freed = 0;
    {
      EpochGC gc;
      Link* head = nullptr;
      for (int i = 0; i < length; ++i) head = new Link{&gc, head, &freed};
      gc.Delete(&Link::Free, head);
    }
    EXPECT_EQ(freed, length);
    // Nothing of the chain waits in the shared state the next collector
    // takes over.
    EpochGC next;
    next.WaitForReadersToLeave();
    EXPECT_EQ(freed, length);
  }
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

TEST_CASE("fast sections nest, carry the epoch, and hold a GC until the outermost leave") {
  int destroyed = 0;
  EpochGC gc;
  const long outer = gc.EnterFast();
  const long inner = gc.EnterFast();
  EXPECT_EQ(outer & 3, 0);
  EXPECT_EQ(inner, outer);
  EGC<Counted>::Delete(&gc, new Counted(&destroyed));
  gc.GC();
  gc.GC();
  const long later = gc.EnterFast();  // a section of epoch 2, left at once
  EXPECT_EQ(later & 3, 2);
  gc.LeaveFast(later);
  std::atomic<bool> done{false};
  std::thread collector([&] {
    gc.GC();  // waits for the reader of epoch 0
    done = true;
  });
  gc.LeaveFast(inner);
  usleep(100000);
  EXPECT_FALSE(done.load());  // the outer section is still open
  EXPECT_EQ(destroyed, 0);
  gc.LeaveFast(outer);
  collector.join();
  EXPECT_EQ(destroyed, 1);
}

TEST_CASE("a recycled collector starts with no GC behind it") {
  { EpochGC first; first.GC(); }
  EpochGC second;  // takes the first one's shared state
  const long fresh = second.EnterFast();
  EXPECT_EQ(fresh & 3, 0);
  second.LeaveFast(fresh);
  second.GCIfNecessary(1000000, 1000);
  const long t = second.EnterFast();
  EXPECT_EQ(t & 3, 1);
  second.LeaveFast(t);
}

TEST_CASE("a thread that exits inside a fast section while a GC waits lets it go on") {
  EpochGC gc;
  std::atomic<bool> entered{false};
  std::atomic<bool> go{false};
  std::thread reader([&] {
    gc.EnterFast();  // never left: the thread exits inside the section
    entered = true;
    while (!go) usleep(1000);
  });
  while (!entered) usleep(1000);
  gc.GC();
  gc.GC();
  std::atomic<bool> done{false};
  std::thread collector([&] {
    gc.GC();
    done = true;
  });
  usleep(100000);
  EXPECT_FALSE(done.load());
  go = true;
  reader.join();
  collector.join();
  EXPECT(done.load());
}

TEST_CASE("readers never see a deleted object") {
  struct Box {
    std::atomic<int> value{7};
    ~Box() { value = -1; }
  };
  EpochGC gc;
  std::atomic<Box*> current{new Box};
  std::atomic<bool> stop{false};
  std::atomic<long> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        const long t = gc.EnterFast();
        if (current.load()->value.load() != 7) ++bad;
        gc.LeaveFast(t);
        const long e = gc.Enter();
        if (current.load()->value.load() != 7) ++bad;
        gc.Leave(e);
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    Box* old = current.exchange(new Box);
    EGC<Box>::Delete(&gc, old);
    gc.GCIfNecessary(2147483647, 5);
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  EGC<Box>::Delete(&gc, current.load());
}

TEST_CASE("leaving a fast section twice is fatal") {
  EXPECT_DEATH(
      {
        EpochGC gc;
        const long t = gc.EnterFast();
        gc.LeaveFast(t);
        gc.LeaveFast(t);
      },
      "Check failed: x >= 0 ");
}

}  // namespace
