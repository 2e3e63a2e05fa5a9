#include "base/notification.h"

#include <sys/time.h>

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/time/duration.h"
#include "testing/death.h"

namespace {

// A static notification, usable without a constructor.
Notification static_notification(base::LINKER_INITIALIZED);

TEST_CASE("a notification is seen on every thread once notified") {
  Notification n;
  EXPECT_FALSE(n.HasBeenNotified());
  int payload = 0;
  std::vector<std::thread> waiters;
  std::atomic<int> saw_payload{0};
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      n.WaitForNotification();
      if (n.HasBeenNotified() && payload == 42) saw_payload++;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  payload = 42;
  n.Notify();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(saw_payload.load(), 4);
  EXPECT(n.HasBeenNotified());
  // After Notify the waits return at once.
  n.WaitForNotification();
  EXPECT(n.WaitForNotificationWithTimeout(base::Milliseconds(0)));
}

TEST_CASE("a linker-initialised notification starts unnotified") {
  EXPECT_FALSE(static_notification.HasBeenNotified());
  std::thread notifier([] { static_notification.Notify(); });
  static_notification.WaitForNotification();
  notifier.join();
  EXPECT(static_notification.HasBeenNotified());
}

TEST_CASE("timed waits on an unnotified object return false promptly") {
  Notification n;
  EXPECT_FALSE(n.WaitForNotificationWithTimeout(base::Milliseconds(0)));
  EXPECT_FALSE(n.WaitForNotificationWithTimeout(base::Milliseconds(10)));
  timeval now;
  gettimeofday(&now, nullptr);
  EXPECT_FALSE(n.WaitForNotificationWithDeadline(base::TimeFromTimeval(now)));
  std::thread notifier([&n] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    n.Notify();
  });
  EXPECT(n.WaitForNotificationWithTimeout(base::Milliseconds(60000)));
  notifier.join();
}

TEST_CASE("a second Notify is fatal and names the object") {
  testing::ChildResult r = testing::RunInChild([] {
    Notification n;
    fprintf(stderr, "object %p\n", static_cast<void*>(&n));
    n.Notify();
    n.Notify();
  });
  EXPECT(r.died());
  const size_t at = r.err.find("object ");
  REQUIRE(at != std::string::npos);
  const std::string address =
      r.err.substr(at + 7, r.err.find('\n', at) - at - 7);
  EXPECT(r.err.find("Notify() method called more than once for Notification "
                    "object " + address) != std::string::npos);
}

TEST_CASE("a notification may be destroyed right after Notify returns") {
  for (int i = 0; i < 200; ++i) {
    auto* n = new Notification;
    std::atomic<bool> returned{false};
    std::thread notifier([n, &returned] {
      n->Notify();
      returned = true;
    });
    n->WaitForNotification();
    delete n;
    notifier.join();
    EXPECT(returned.load());
  }
}

}  // namespace
