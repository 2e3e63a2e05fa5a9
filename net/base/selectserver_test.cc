#include "net/base/selectserver.h"

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/notification.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

void Append(std::vector<int>* out, pthread_t* thread, int v) {
  out->push_back(v);
  *thread = pthread_self();
}

TEST_CASE("Closures added from other threads run on the loop thread, in order") {
  SelectServer ss;
  EXPECT(ss.InSelectThread());
  std::vector<int> order;
  pthread_t ran_on{};
  constexpr int kClosures = 10000;
  std::thread producer([&] {
    EXPECT_FALSE(ss.InSelectThread());
    for (int i = 0; i < kClosures; ++i) ss.Add(NewCallback(&Append, &order, &ran_on, i));
    ss.Add(ss.exit_closure());
  });
  producer.join();
  EXPECT_EQ(ss.num_pending_closures(), kClosures + 1);
  ss.Loop();
  EXPECT_EQ(ss.num_pending_closures(), 0);
  REQUIRE_EQ(order.size(), static_cast<size_t>(kClosures));
  for (int i = 0; i < kClosures; ++i) REQUIRE_EQ(order[i], i);
  EXPECT(pthread_equal(ran_on, pthread_self()));
}

TEST_CASE("A loop ends after the turn that asked for the exit, and may run again") {
  SelectServer ss;
  std::vector<int> order;
  pthread_t ran_on{};
  ss.Add(NewCallback(&Append, &order, &ran_on, 1));
  ss.Add(ss.exit_closure());
  ss.Add(NewCallback(&Append, &order, &ran_on, 2));  // the same turn
  ss.Loop();
  EXPECT(order == std::vector<int>{1, 2});
  // An exit asked for while no loop runs: the next loop runs one turn.
  ss.MakeLoopExit();
  ss.Loop();
  std::thread later([&] {
    ss.Add(NewCallback(&Append, &order, &ran_on, 3));
    ss.Add(ss.exit_closure());
  });
  ss.Loop();  // runs until the next exit request
  later.join();
  EXPECT(order == std::vector<int>{1, 2, 3});
}

struct Attached {
  Attached() = default;
  ~Attached() { ++destroyed; }
  static int destroyed;
};
int Attached::destroyed = 0;

TEST_CASE("Destroying the server drops queued closures and destroys its local data") {
  bool ran = false;
  struct Set {
    static void Run(bool* b) { *b = true; }
  };
  Closure* queued = NewPermanentCallback(&Set::Run, &ran);
  Attached::destroyed = 0;
  {
    SelectServer ss;
    Attached* a = ss.local_data()->get_or_create<Attached>();
    EXPECT(ss.local_data()->get_or_create<Attached>() == a);
    ss.Add(queued);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(Attached::destroyed, 1);
  delete queued;  // neither run nor deleted by the server
}

TEST_CASE("Select server misuse is fatal") {
  EXPECT_DEATH(
      {
        SelectServer ss;
        ss.Add(nullptr);
      },
      "Check failed: c ");
  EXPECT_DEATH(
      {
        SelectServer* ss = new SelectServer;
        std::thread([ss] { delete ss; }).join();
      },
      "Check failed: InSelectThread() ");
}

}  // namespace
