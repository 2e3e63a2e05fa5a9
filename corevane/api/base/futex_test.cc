#include "corevane/api/base/futex.h"

#include <errno.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "base/time/time.h"
#include "corevane/api/base/kernel_timeout.h"
#include "testing/death.h"

namespace {

using corevane::api::base::Futex;
using corevane::api::base::KernelTimeout;
using corevane::api::base::MakeRelative;

base::Time WallNow() {
  timeval now;
  gettimeofday(&now, nullptr);
  return base::TimeFromTimeval(now);
}

TEST_CASE("a kernel timeout is Unix nanoseconds, 0 for never, else at least 1") {
  EXPECT_FALSE(KernelTimeout().has_timeout());
  EXPECT_FALSE(KernelTimeout::Never().has_timeout());
  EXPECT_FALSE(KernelTimeout(base::InfiniteFuture()).has_timeout());

  struct Case {
    base::Time t;
    time_t sec;
    long nsec;
  } cases[] = {
      {base::FromUnixNanos(1500000000123456789), 1500000000, 123456789},
      {base::FromUnixNanos(1), 0, 1},
      {base::UnixEpoch(), 0, 1},            // not never: already expired
      {base::FromTimeT(-86400), 0, 1},      // before 1970
      {base::InfinitePast(), 0, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.sec);
    CAPTURE(c.nsec);
    KernelTimeout t(c.t);
    REQUIRE(t.has_timeout());
    timespec ts = t.MakeAbsTimespec();
    EXPECT_EQ(ts.tv_sec, c.sec);
    EXPECT_EQ(ts.tv_nsec, c.nsec);
  }
}

TEST_CASE("a timespec from a timeout without deadline is fatal") {
  EXPECT_DEATH(KernelTimeout::Never().MakeAbsTimespec(),
               "Tried to create a timespec from a non-timeout; never do this.");
}

TEST_CASE("MakeRelative gives the time left, zero when passed, null for never") {
  timespec out;
  EXPECT_EQ(MakeRelative(0, &out), nullptr);
  const int64_t now_ns = base::ToUnixNanos(WallNow());
  EXPECT_EQ(MakeRelative(now_ns - 1000000000, &out), &out);
  EXPECT_EQ(out.tv_sec, 0);
  EXPECT_EQ(out.tv_nsec, 0);
  MakeRelative(now_ns + 5500000000, &out);
  EXPECT_EQ(out.tv_sec, 5);  // 5.5 s less the time since now_ns was read
  EXPECT_GT(out.tv_nsec, 400000000);
}

TEST_CASE("WaitUntil returns the kernel's answer without retrying") {
  int word = 3;
  // A passed deadline with a matching word times out at once.
  EXPECT_EQ(Futex::WaitUntil(&word, 3, KernelTimeout(WallNow() -
                                                     base::Milliseconds(1))),
            -ETIMEDOUT);
  // A word that differs from the value returns at once.
  EXPECT_EQ(Futex::WaitUntil(&word, 4, KernelTimeout::Never()), -EAGAIN);
  timespec zero = {0, 0};
  EXPECT_EQ(Futex::WaitRelativeTimeout(&word, 3, &zero), -ETIMEDOUT);
  EXPECT_EQ(Futex::Wake(&word, 1), 0);
  EXPECT(Futex::Available());
}

TEST_CASE("Wake ends a Wait on the same word") {
  int word = 0;
  std::atomic<int> result{1};
  std::thread sleeper([&] { result = Futex::Wait(&word, 0); });
  int woken = 0;
  while (woken == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    woken = Futex::Wake(&word, 1);
  }
  sleeper.join();
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
