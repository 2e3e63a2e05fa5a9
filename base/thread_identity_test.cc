#include "base/thread_identity.h"

#include <thread>

#include "testing/death.h"

namespace {

using base::subtle::CurrentThreadIdentity;
using base::subtle::ThreadIdentity;

TEST_CASE("a thread's identity is made on demand and kept") {
  std::thread fresh([] {
    EXPECT_EQ(CurrentThreadIdentity(false), nullptr);
    ThreadIdentity* identity = CurrentThreadIdentity(true);
    REQUIRE(identity != nullptr);
    EXPECT_EQ(CurrentThreadIdentity(false), identity);
    EXPECT_EQ(CurrentThreadIdentity(true), identity);
    EXPECT_EQ(identity->scheduler_state.get_bound_schedulable(), nullptr);
    EXPECT_EQ(identity->scheduler_state.rescheduling_disable_count, 0);
    EXPECT_EQ(identity->per_thread_sem_data.count, 0);
  });
  fresh.join();
}

TEST_CASE("the record of an exited thread goes to the next new thread") {
  ThreadIdentity* first = nullptr;
  std::thread a([&first] { first = CurrentThreadIdentity(true); });
  a.join();
  ThreadIdentity* second = nullptr;
  std::thread b([&second] {
    second = CurrentThreadIdentity(true);
    // Handed out zero-filled, whatever the last owner left in it.
    EXPECT_EQ(second->per_thread_sem_data.ticker, 0);
  });
  b.join();
  EXPECT_EQ(first, second);
}

TEST_CASE("associating a second identity with a thread is fatal") {
  EXPECT_DEATH(
      {
        ThreadIdentity* identity = CurrentThreadIdentity(true);
        base::subtle::AssociateThreadIdentityWithCurrent(identity);
      },
      "failed: identity already present");
}

}  // namespace
