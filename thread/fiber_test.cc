#include "thread/fiber.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "base/callback.h"
#include "base/callback_factories.h"
#include "base/context.h"
#include "base/time/time.h"
#include "thread/fiber_flags.h"
#include "testing/death.h"
#include "util/time/simulated_clock.h"

namespace thread {
namespace {

// Roomy stacks for fiber bodies that run assertions (and sanitizers).
struct BigStacks {
  BigStacks() { FLAGS_fibers_default_thread_stack_size = 1 << 20; }
};
const BigStacks big_stacks;

// Appends under a lock: fibers of a tree may run on different threads.
struct Log {
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> l(mu);
    text += s;
  }
  std::string Get() {
    std::lock_guard<std::mutex> l(mu);
    return text;
  }
  std::mutex mu;
  std::string text;
};

TEST_CASE("children of a one-slot tree run one at a time, the most recent first, and are "
          "joined") {
  Log log;
  std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
    log.Add("r");
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    auto body = [&](const char* name) {
      return [&, name] {
        const int now = ++running;
        if (now > most) most = now;
        log.Add(name);
        --running;
      };
    };
    Fiber a(body("a"));
    Fiber b(body("b"));
    Fiber c(body("c"));
    a.Join();
    b.Join();
    c.Join();
    log.Add(most.load() == 1 ? "1" : "many");
  });
  root->Join();
  EXPECT_EQ(log.Get(), "rcba1");
}

TEST_CASE("with cooperative scheduling off, fiber bodies run on the executor's threads") {
  FLAGS_fibers_use_cooperative_scheduling = false;
  const std::thread::id test_thread = std::this_thread::get_id();
  std::atomic<int> ran{0}, elsewhere{0};
  auto body = [&] {
    ++ran;
    if (std::this_thread::get_id() != test_thread) ++elsewhere;
  };
  std::unique_ptr<Fiber> first = NewTree(TreeOptions(), body);
  std::unique_ptr<Fiber> second = NewTree(TreeOptions(), body);
  first->Join();
  second->Join();
  FLAGS_fibers_use_cooperative_scheduling = true;
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(elsewhere.load(), 2);
}

TEST_CASE("a plain thread's dynamic fiber can start and join children") {
  std::string seen;
  std::thread t([&] {
    EXPECT_FALSE(thread::Cancelled());
    Fiber* current = Fiber::Current();
    EXPECT(Fiber::Current() == current);
    Fiber child([&] { seen = Fiber::Current() != current ? "child" : "same"; });
    child.Join();
  });
  t.join();
  EXPECT_EQ(seen, "child");
}

TEST_CASE("cancelling a fiber cancels its sub-tree and ends its cancellable sleeps") {
  std::atomic<int> slept_fully{-1};
  std::atomic<int> grandchild_cancelled{-1};
  std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
    Fiber child([&] {
      Fiber grandchild([&] {
        // Waits, giving up the slot, until the cancellation reaches it.
        slept_fully = SleepUnlessCancelled(base::Hours(1));
        grandchild_cancelled = thread::Cancelled();
      });
      grandchild.Join();
    });
    // Let the tree reach its sleep, then cancel from the top.
    while (slept_fully.load() == -1 && !SleepUnlessCancelled(base::Milliseconds(5))) {
    }
    child.Cancel();
    child.Join();
  });
  root->Join();
  EXPECT_EQ(slept_fully.load(), 0);
  EXPECT_EQ(grandchild_cancelled.load(), 1);
}

TEST_CASE("a fiber made under a cancelled parent starts cancelled and still runs") {
  std::atomic<int> ran{0};
  std::atomic<int> cancelled{0};
  std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
    Fiber::Current()->Cancel();
    Fiber child([&] {
      ran = 1;
      cancelled = thread::Cancelled();
      // Already cancelled: returns at once.
      cancelled += !SleepUnlessCancelled(base::Hours(1));
    });
    child.Join();
  });
  root->Join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(cancelled.load(), 2);
}

TEST_CASE("deadlines from the request context cancel fibers") {
  struct Case {
    const char* name;
    base::Duration from_now;  // InfinitePast when negative infinity
    bool past;
    bool cancelled_at_start;
  };
  const Case cases[] = {
      {"already passed", base::Duration(), true, true},
      {"50 ms away", base::Milliseconds(50), false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    const base::Time deadline = c.past ? base::InfinitePast() : base::Now() + c.from_now;
    const base::Context context =
        base::ContextBuilder(base::Context(base::Context::DEFAULT)).set_deadline(deadline).BuildValue();
    std::atomic<int> at_start{-1};
    std::atomic<int> slept_fully{-1};
    std::unique_ptr<Fiber> root = NewTree(TreeOptions().set_context(context), [&] {
      at_start = thread::Cancelled();
      slept_fully = SleepUnlessCancelled(base::Seconds(30));
    });
    root->Join();
    EXPECT_EQ(at_start.load(), c.cancelled_at_start ? 1 : 0);
    EXPECT_EQ(slept_fully.load(), 0);
  }
}

TEST_CASE("a bundle joins and cancels its members together") {
  std::atomic<int> done{0};
  std::atomic<int> cancelled{0};
  std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
    {
      Bundle empty;
      empty.JoinAll();  // no members: at once
    }
    {
      Bundle bundle;
      for (int i = 0; i < 5; ++i) bundle.Add([&] { ++done; });
      bundle.JoinAll();
    }
    {
      Bundle bundle;
      for (int i = 0; i < 3; ++i) {
        bundle.Add([&] { cancelled += !SleepUnlessCancelled(base::Hours(1)); });
      }
      bundle.CancelAll();
      bundle.JoinAll();
    }
  });
  root->Join();
  EXPECT_EQ(done.load(), 5);
  EXPECT_EQ(cancelled.load(), 3);
}

TEST_CASE("SleepUnlessCancelled sleeps on the given clock") {
  util::SimulatedClock clock;
  std::atomic<int> result{-1};
  std::thread t([&] { result = SleepUnlessCancelled(&clock, base::Seconds(10)); });
  clock.AdvanceTime(base::Seconds(5));
  EXPECT_EQ(result.load(), -1);
  while (result.load() == -1) {
    clock.AdvanceTime(base::Seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
  EXPECT_EQ(result.load(), 1);
}

void Bump(std::atomic<int>* counter) { ++*counter; }

TEST_CASE("root fibers run one-shot and permanent closures, joinable or detached") {
  std::atomic<int> counter{0};
  Fiber* once = Fiber::NewRootFiber(NewCallback(&Bump, &counter), FiberOptions(), nullptr, nullptr);
  once->Join();
  delete once;
  EXPECT_EQ(counter.load(), 1);

  Closure* permanent = NewPermanentCallback(&Bump, &counter);
  for (int i = 0; i < 2; ++i) {
    Fiber* f = Fiber::NewRootFiber(permanent, FiberOptions(), nullptr, nullptr);
    f->Join();
    delete f;
  }
  delete permanent;
  EXPECT_EQ(counter.load(), 3);

  Fiber::StartDetachedRootFiber(NewCallback(&Bump, &counter), FiberOptions(), nullptr, nullptr);
  while (counter.load() != 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // A child with a closure joins like one with a function.
  std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
    Fiber child(NewCallback(&Bump, &counter));
    child.Join();
  });
  root->Join();
  EXPECT_EQ(counter.load(), 5);
}

TEST_CASE("misusing fibers is fatal") {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* text;
  };
  const Case cases[] = {
      {"unjoined child destroyed",
       [] {
         std::thread([] { Fiber child([] {}); }).join();
       },
       "unjoined Fiber.  (Did you forget to Join() on a child?)"},
      {"body finishing with unjoined children",
       [] {
         std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [] { new Fiber([] {}); });
         root->Join();
       },
       "completed with unjoined children."},
      {"join from another fiber than the parent",
       [] {
         std::atomic<Fiber*> child{nullptr};
         std::unique_ptr<Fiber> root = NewTree(TreeOptions(), [&] {
           child = new Fiber([] {});
           SleepUnlessCancelled(base::Hours(1));
         });
         while (child.load() == nullptr) std::this_thread::yield();
         child.load()->Join();
       },
       "Join() called from non-parent fiber"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_DEATH(c.body(), c.text);
  }
}

}  // namespace
}  // namespace thread
