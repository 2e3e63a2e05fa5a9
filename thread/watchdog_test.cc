#include "thread/watchdog.h"

#include <unistd.h>

#include <atomic>
#include <memory>

#include "base/callback_factories.h"
#include "base/current_time.h"
#include "base/time/time.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/functional/to_callback.h"

namespace {

std::atomic<int> fired{0};
void CountFiring(WatchDog*) { ++fired; }

// Calls CheckAlive until the watchdog has fired n times in all, or the
// limit passes; returns the time taken.
base::Duration CheckUntilFired(int n, base::Duration limit) {
  const base::Time start = base::Now();
  while (fired.load() < n && base::Now() - start < limit) {
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(20));
  }
  return base::Now() - start;
}

}  // namespace

TEST_CASE("a fed watchdog stays quiet; unfed, its callback fires once per timeout") {
  fired = 0;
  WatchDog dog("fed", 1);
  dog.SetCallback(NewPermanentCallback(&CountFiring));
  const base::Time start = base::Now();
  while (base::Now() - start < base::Milliseconds(1600)) {
    dog.Alive();
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(100));
  }
  EXPECT_EQ(fired.load(), 0);
  // Unfed, it fires within the timeout plus the check interval...
  EXPECT_LT(CheckUntilFired(1, base::Seconds(5)), base::Milliseconds(2500));
  EXPECT_EQ(fired.load(), 1);
  // ... and again one timeout later.
  EXPECT_LT(CheckUntilFired(2, base::Seconds(5)), base::Milliseconds(1500));
  EXPECT_EQ(fired.load(), 2);
}

TEST_CASE("a disabled watchdog does not fire during a long wait") {
  fired = 0;
  WatchDog dog("disabled", 1);
  dog.SetCallback(NewPermanentCallback(&CountFiring));
  dog.Alive();
  dog.Disable();
  EXPECT(dog.IsDisabled());
  const base::Time start = base::Now();
  while (base::Now() - start < base::Milliseconds(1500)) {
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(50));
  }
  EXPECT_EQ(fired.load(), 0);
  dog.Alive();
  EXPECT_FALSE(dog.IsDisabled());
}

TEST_CASE("a callback may delete its own watchdog") {
  struct Owner {
    WatchDog* dog = new WatchDog("self-deleting", 1);
    std::atomic<bool> deleted{false};
    void Fire(WatchDog* d) {
      EXPECT_EQ(d, dog);
      delete d;
      deleted = true;
    }
  } owner;
  owner.dog->SetCallback(NewPermanentCallback(&owner, &Owner::Fire));
  WatchDog other("other", 60);
  const base::Time start = base::Now();
  while (!owner.deleted && base::Now() - start < base::Seconds(5)) {
    WatchDog::CheckAlive();
    base::SleepFor(base::Milliseconds(20));
  }
  EXPECT(owner.deleted.load());
  // The registry is still sound.
  other.Alive();
  WatchDog::CheckAlive();
  WatchDog third("third", 60);
}

TEST_CASE("timeouts: setting returns the previous one") {
  WatchDog dog("timeouts", 5);
  EXPECT_EQ(dog.timeout(), 5);
  EXPECT_EQ(dog.SetTimeout(7), 5);
  EXPECT_EQ(dog.timeout(), 7);
  EXPECT_EQ(dog.name(), "timeouts");
  char status[200];
  const int n = dog.PrintStatus(status, sizeof status);
  EXPECT_GT(n, 0);
  EXPECT(std::string(status).find("last called Alive() 0s ago (") != std::string::npos);
  EXPECT(std::string(status).find(") timeout is 7\n") != std::string::npos);
}

TEST_CASE("misuse and an expiry without callback are fatal") {
  EXPECT_DEATH(WatchDog dog("zero", 0), "Check failed: timeout_sec >= 1");
  EXPECT_DEATH(
      {
        WatchDog dog("bad callback", 5);
        dog.SetCallback(NewCallback(&CountFiring));
      },
      "Check failed: callback == NULL || callback->IsRepeatable() callback should be NULL or "
      "repeatable");
  const testing::ChildResult r = testing::RunInChild([] {
    WatchDog dog("dying", 1);
    base::SleepFor(base::Milliseconds(1100));
    WatchDog::CheckAlive();
  });
  EXPECT(r.died());
  EXPECT(r.err.find("Watchdog: dying (pthread id: ") != std::string::npos);
  EXPECT(r.err.find("expired; Thread id ") != std::string::npos);
  EXPECT(r.err.find("Stack trace of thread ") != std::string::npos);
}
