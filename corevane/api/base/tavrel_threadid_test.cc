#include "corevane/api/base/tavrel_threadid.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef TavrelSyscalls TS;

int Gettid() { return static_cast<int>(syscall(SYS_gettid)); }

// Runs body on a new thread, whose gtid cache is empty.
template <typename F>
void OnNewThread(F body) {
  std::thread t(body);
  t.join();
}

TEST_CASE("on this machine's kernel thread ids are errors") {
  TS::ClearInit();
  OnNewThread([] {
    EXPECT_FALSE(TavrelThreadID::Available());
    EXPECT(TavrelThreadID::CurrentGTID().IsError());
    EXPECT(TavrelThreadID::CurrentGTID().Equals(TavrelThreadID::kError));
    EXPECT(TavrelThreadID::LookupTID(Gettid()).IsError());
  });
  TS::ClearInit();
}

TEST_CASE("the first CurrentGTID of a thread asks the kernel once") {
  FakeKernel kernel;
  EXPECT(TavrelThreadID::Available());
  int64_t first_token = 0;
  OnNewThread([&] {
    kernel.ClearCalls();
    const TavrelThreadID first = TavrelThreadID::CurrentGTID();
    const TavrelThreadID second = TavrelThreadID::CurrentTID();
    EXPECT_FALSE(first.IsError());
    EXPECT(first.Equals(second));
    EXPECT_EQ(first.GetToken(), kernel.GtidOf(getpid(), Gettid()));
    EXPECT_EQ(kernel.calls(TS::TSYSCALL_GET_GTID).size(), 1u);
    first_token = first.GetToken();
  });
  // Another thread has its own id.
  int64_t other = 0;
  OnNewThread([&] { other = TavrelThreadID::CurrentGTID().GetToken(); });
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_GET_GTID).size(), 2u);
  EXPECT_GT(other, 0);
  EXPECT_NE(other, first_token);
}

TEST_CASE("after fork the child's first CurrentGTID fetches a new id") {
  FakeKernel kernel;
  const TavrelThreadID parent = TavrelThreadID::CurrentGTID();
  REQUIRE_FALSE(parent.IsError());
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    kernel.ClearCalls();
    const TavrelThreadID child = TavrelThreadID::CurrentGTID();
    TavrelThreadID::CurrentGTID();
    printf("calls=%zu same=%d error=%d\n", kernel.calls(TS::TSYSCALL_GET_GTID).size(),
           child.Equals(parent) ? 1 : 0, child.IsError() ? 1 : 0);
  });
  EXPECT_EQ(r.out, "calls=1 same=0 error=0\n");
  // The parent's cache is untouched.
  kernel.ClearCalls();
  EXPECT(TavrelThreadID::CurrentGTID().Equals(parent));
  EXPECT(kernel.calls().empty());
}

TEST_CASE("a failed get_gtid caches nothing") {
  FakeKernel kernel;
  std::atomic<int> failures{1};
  kernel.SetHandler(TS::TSYSCALL_GET_GTID, [&](const FakeKernel::Call& call) -> long {
    if (failures.fetch_sub(1) > 0) return -EAGAIN;
    *reinterpret_cast<int64_t*>(call.args[0]) = 4242;
    return 0;
  });
  OnNewThread([&] {
    EXPECT(TavrelThreadID::CurrentGTID().IsError());
    EXPECT_EQ(TavrelThreadID::CurrentGTID().GetToken(), 4242);
    EXPECT_EQ(TavrelThreadID::CurrentGTID().GetToken(), 4242);
  });
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_GET_GTID).size(), 2u);
}

TEST_CASE("ids convert to and from Linux thread ids") {
  FakeKernel kernel;
  OnNewThread([&] {
    const TavrelThreadID self = TavrelThreadID::CurrentGTID();
    EXPECT_EQ(self.GetTID(), Gettid());
    EXPECT(TavrelThreadID::LookupTID(Gettid()).Equals(self));
    EXPECT(TavrelThreadID::FromToken(self.GetToken()).Equals(self));
    EXPECT(self.GetProcessGTID().Equals(TavrelThreadID(kernel.GtidOf(getpid(), getpid()))));
    EXPECT(self.GetParentGTID().Equals(TavrelThreadID(kernel.GtidOf(getppid(), getppid()))));
    // The lookups pass relation and mode in order.
    const std::vector<FakeKernel::Call> lookups = kernel.calls(TS::TSYSCALL_LOOKUP_GTID);
    REQUIRE_EQ(lookups.size(), 5u);
    const long expected[5][2] = {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (int i = 0; i < 5; ++i) {
      CAPTURE(i);
      EXPECT_EQ(lookups[i].args[1], expected[i][0]);
      EXPECT_EQ(lookups[i].args[2], expected[i][1]);
    }
  });
  EXPECT(TavrelThreadID::FromToken(999).IsError());  // the kernel rejects it
  EXPECT(TavrelThreadID::LookupTID(0x7ffffff).IsError());
}

TEST_CASE("an error id answers -1 and errno -3 without asking the kernel") {
  FakeKernel kernel;
  TS::InitCore();
  kernel.ClearCalls();
  const TavrelThreadID error;
  EXPECT(error.IsError());
  EXPECT_EQ(error.GetToken(), -1);
  errno = 0;
  EXPECT_EQ(error.GetTID(), -1);
  EXPECT_EQ(errno, -3);
  errno = 0;
  EXPECT(error.Lookup(1, 0).IsError());
  EXPECT_EQ(errno, -3);
  EXPECT(error.GetParentGTID().IsError());
  EXPECT(kernel.calls().empty());
}

std::atomic<int> signals_seen{0};
void CountSignal(int) { signals_seen.fetch_add(1); }

TEST_CASE("signals go to a thread or its process by gtid") {
  FakeKernel kernel;
  struct sigaction action = {}, old;
  action.sa_handler = &CountSignal;
  sigaction(SIGUSR1, &action, &old);
  OnNewThread([&] {
    signals_seen = 0;
    const TavrelThreadID self = TavrelThreadID::CurrentGTID();
    EXPECT(self.SignalThread(SIGUSR1));
    EXPECT_EQ(signals_seen.load(), 1);  // delivered before the call returns
    EXPECT(self.SignalProcess(0));
    const std::vector<FakeKernel::Call> kills = kernel.calls(TS::TSYSCALL_KILL_GTID);
    REQUIRE_EQ(kills.size(), 2u);
    EXPECT_EQ(kills[0].args[1], SIGUSR1);
    EXPECT_EQ(kills[0].args[2], 1);
    EXPECT_EQ(kills[1].args[1], 0);
    EXPECT_EQ(kills[1].args[2], 0);
  });
  sigaction(SIGUSR1, &old, nullptr);
  // An error id is not checked here: the kernel refuses it.
  kernel.ClearCalls();
  EXPECT_FALSE(TavrelThreadID::kError.SignalThread(0));
  const std::vector<FakeKernel::Call> kills = kernel.calls(TS::TSYSCALL_KILL_GTID);
  REQUIRE_EQ(kills.size(), 1u);
  EXPECT_EQ(*reinterpret_cast<const int64_t*>(kills[0].args[0]), -1);
}

TEST_CASE("a non-positive id is fatal") {
  EXPECT_DEATH(TavrelThreadID(0), "Check failed: value > 0 ");
  EXPECT_DEATH(TavrelThreadID(-5), "Check failed: value > 0 ");
  EXPECT_DEATH(
      {
        FakeKernel kernel;
        kernel.SetHandler(TS::TSYSCALL_GET_GTID, [](const FakeKernel::Call& call) -> long {
          *reinterpret_cast<int64_t*>(call.args[0]) = 0;
          return 0;
        });
        TavrelThreadID::CurrentGTID();
      },
      "Check failed: value > 0 ");
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
