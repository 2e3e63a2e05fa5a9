#include "corevane/api/base/switchto.h"

#include <errno.h>
#include <sys/time.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/time/time.h"
#include "corevane/api/base/switchto_group.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef TavrelSyscalls TS;

::base::Time WallNow() {
  timeval now;
  gettimeofday(&now, nullptr);
  return ::base::TimeFromTimeval(now);
}

// The switch calls received, as (op, token, arg, timeout, mask, size).
std::vector<FakeKernel::Call> SwitchCalls(FakeKernel* kernel) {
  return kernel->calls(TS::TSYSCALL_SWITCHTO_EX);
}

TEST_CASE("targets tell errors, interruptions and timeouts apart") {
  struct Case {
    int64_t value;
    bool error;
    int err;
    bool signalled;
    bool timeout;
  };
  const Case cases[] = {
      {0, false, 0, false, false},       {1000001, false, 0, false, false},
      {-4, true, 4, true, false},        {-110, true, 110, false, true},
      {-38, true, 38, false, false},     {-3, true, 3, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    const SwitchTo::Target t(c.value);
    EXPECT_EQ(t.is_error(), c.error);
    EXPECT_EQ(t.syscall_errno(), c.err);
    EXPECT_EQ(t.is_signalled(), c.signalled);
    EXPECT_EQ(t.is_timeout(), c.timeout);
    EXPECT_EQ(t.AsToken(), c.value);
  }
  EXPECT(SwitchTo::SourceTarget(7).Equals(SwitchTo::SourceTarget(7)));
  EXPECT_FALSE(SwitchTo::SourceTarget(7).Equals(SwitchTo::SourceTarget(8)));
}

TEST_CASE("on this machine's kernel switching is unavailable and every op returns -38") {
  TS::ClearInit();
  EXPECT_FALSE(SwitchTo::Available());
  EXPECT_FALSE(SwitchTo::CrossProcessAvailable());
  EXPECT_FALSE(SwitchTo::HasAbsoluteTimeouts());
  EXPECT_EQ(SwitchTo::Wait().syscall_errno(), 38);
  EXPECT_EQ(SwitchTo::SwitchUntil(SwitchTo::DestinationTarget(5), KernelTimeout()).AsToken(),
            -38);
  EXPECT_EQ(SwitchTo::Resume(SwitchTo::DestinationTarget(5)), -38);
  EXPECT_EQ(SwitchTo::SetModeFlag(0, true), -38);
  EXPECT_FALSE(SwitchToGroup::Available());
  EXPECT(SwitchToGroup::Create() == nullptr);
  TS::ClearInit();
}

TEST_CASE("each operation passes op, token, arg, timeout and mask in order") {
  FakeKernel kernel;
  REQUIRE(SwitchTo::Available());
  kernel.SetHandler(TS::TSYSCALL_SWITCHTO_EX, [](const FakeKernel::Call&) { return 0L; });
  timespec ts = {1, 500};
  sigset_t mask;
  sigemptyset(&mask);
  const long p_ts = reinterpret_cast<long>(&ts);
  const long p_mask = reinterpret_cast<long>(&mask);
  const SwitchTo::DestinationTarget dest(1000123);
  const TavrelThreadID id(1000456);
  struct Case {
    const char* name;
    std::function<void()> call;
    long args[6];
  };
  const Case cases[] = {
      {"SetModeFlag on", [] { SwitchTo::SetModeFlag(0, true); }, {-1, 1, 1, 0, 0, 8}},
      {"SetModeFlag off", [] { SwitchTo::SetModeFlag(3, false); }, {-1, 8, 0, 0, 0, 8}},
      {"SetSourceTarget", [] { SwitchTo::SetSourceTarget(SwitchTo::SourceTarget(77)); },
       {0, 77, 0, 0, 0, 8}},
      {"WaitEx", [&] { SwitchTo::WaitEx(5, &ts, &mask); }, {1, 0, 5, p_ts, p_mask, 8}},
      {"Wait", [] { SwitchTo::Wait(); }, {1, 0, 0, 0, 0, 8}},
      {"SwitchEx", [&] { SwitchTo::SwitchEx(dest, 2, &ts, &mask); },
       {2, 1000123, 2, p_ts, p_mask, 8}},
      {"SwitchTimeout", [&] { SwitchTo::SwitchTimeout(dest, &ts); },
       {2, 1000123, 0, p_ts, 0, 8}},
      {"ResumeEx", [&] { SwitchTo::ResumeEx(dest, SwitchTo::SourceTarget(55)); },
       {3, 1000123, 55, 0, 0, 8}},
      {"Resume", [&] { SwitchTo::Resume(dest); }, {3, 1000123, 0, 0, 0, 8}},
      {"SwitchExCrossProcess", [&] { SwitchTo::SwitchExCrossProcess(id, 6, &ts, &mask); },
       {4, 1000456, 6, p_ts, p_mask, 8}},
      {"SwitchCrossProcess", [&] { SwitchTo::SwitchCrossProcess(id); },
       {4, 1000456, 0, 0, 0, 8}},
      {"ResumeCrossProcess", [&] { SwitchTo::ResumeCrossProcess(id); },
       {5, 1000456, 0, 0, 0, 8}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    kernel.ClearCalls();
    c.call();
    const std::vector<FakeKernel::Call> calls = SwitchCalls(&kernel);
    REQUIRE_EQ(calls.size(), 1u);
    for (int i = 0; i < 6; ++i) {
      CAPTURE(i);
      EXPECT_EQ(calls[0].args[i], c.args[i]);
    }
  }
}

TEST_CASE("absolute deadlines need switchto 1.6 and travel in the timeout slot") {
  struct Case {
    int32_t version;
    bool absolute;
  };
  const Case cases[] = {{0x10006, true}, {0x10009, true}, {0x10005, false}, {0x10004, false}};
  for (const Case& c : cases) {
    CAPTURE(c.version);
    FakeKernel kernel;
    kernel.SetVersion(TS::TSYSCALL_SWITCHTO_EX, c.version);
    REQUIRE(SwitchTo::Available());
    EXPECT_EQ(SwitchTo::HasAbsoluteTimeouts(), c.absolute);
    kernel.SetHandler(TS::TSYSCALL_SWITCHTO_EX, [](const FakeKernel::Call&) { return 0L; });
    const SwitchTo::DestinationTarget dest(1000123);

    // Never: 0 with flag 4, or a null timespec.
    kernel.ClearCalls();
    SwitchTo::SwitchUntil(dest, KernelTimeout::Never());
    SwitchTo::WaitUntil(KernelTimeout::Never());
    std::vector<FakeKernel::Call> calls = SwitchCalls(&kernel);
    REQUIRE_EQ(calls.size(), 2u);
    for (const FakeKernel::Call& call : calls) {
      EXPECT_EQ(call.args[2], c.absolute ? 4 : 0);
      EXPECT_EQ(call.args[3], 0);
    }

    // A deadline: its nanoseconds, or a relative timespec no longer than
    // the time left.
    const KernelTimeout deadline(WallNow() + ::base::Milliseconds(500));
    kernel.ClearCalls();
    timespec seen = {-1, -1};
    kernel.SetHandler(TS::TSYSCALL_SWITCHTO_EX, [&](const FakeKernel::Call& call) {
      if ((call.args[2] & 4) == 0 && call.args[3] != 0) {
        seen = *reinterpret_cast<const timespec*>(call.args[3]);
      }
      return 0L;
    });
    SwitchTo::SwitchUntil(dest, deadline);
    calls = SwitchCalls(&kernel);
    REQUIRE_EQ(calls.size(), 1u);
    if (c.absolute) {
      EXPECT_EQ(calls[0].args[2], 4);
      EXPECT_EQ(calls[0].args[3], deadline.RawNanoseconds());
    } else {
      EXPECT_EQ(calls[0].args[2], 0);
      EXPECT_EQ(seen.tv_sec, 0);
      EXPECT_GT(seen.tv_nsec, 0);
      EXPECT_LE(seen.tv_nsec, 500000000);
    }
  }
}

TEST_CASE("WaitUntil a passed deadline times out, absolute or relative") {
  for (int32_t version : {0x10006, 0x10004}) {
    CAPTURE(version);
    FakeKernel kernel;
    kernel.SetVersion(TS::TSYSCALL_SWITCHTO_EX, version);
    REQUIRE(SwitchTo::Available());
    const SwitchTo::SourceTarget r =
        SwitchTo::WaitUntil(KernelTimeout(WallNow() + ::base::Milliseconds(2)));
    EXPECT(r.is_timeout());
  }
}

TEST_CASE("a wait interrupted three times returns after the fourth wait") {
  FakeKernel kernel;
  REQUIRE(SwitchTo::Available());
  std::thread t([&] {
    const int64_t self = TavrelThreadID::CurrentGTID().GetToken();
    kernel.InterruptNextWaits(self, 3);
    kernel.ClearCalls();
    timespec one_ms = {0, 1000000};
    EXPECT(SwitchTo::WaitTimeout(&one_ms).is_timeout());
    EXPECT_EQ(SwitchCalls(&kernel).size(), 4u);
    // WaitEx itself reports the interruption.
    kernel.InterruptNextWaits(self, 1);
    EXPECT(SwitchTo::WaitEx(0, &one_ms, nullptr).is_signalled());
  });
  t.join();
}

TEST_CASE("an interrupted switch goes on as a wait with the wait flags") {
  FakeKernel kernel;
  REQUIRE(SwitchTo::Available());
  std::vector<long> ops, flags;
  int interrupted_waits = 1;
  kernel.SetHandler(TS::TSYSCALL_SWITCHTO_EX, [&](const FakeKernel::Call& call) -> long {
    ops.push_back(call.args[0]);
    flags.push_back(call.args[2]);
    if (call.args[0] == 2) return -4;
    if (interrupted_waits-- > 0) return -4;
    return 1000777;
  });
  timespec ts = {0, 1000};
  const SwitchTo::SourceTarget r =
      SwitchTo::SwitchTimeout(SwitchTo::DestinationTarget(1000123), 16, 32, &ts);
  EXPECT_EQ(r.AsToken(), 1000777);
  EXPECT(ops == (std::vector<long>{2, 1, 1}));
  EXPECT(flags == (std::vector<long>{16, 32, 32}));
  // Any other error of the switch is returned as it is.
  kernel.SetHandler(TS::TSYSCALL_SWITCHTO_EX, [](const FakeKernel::Call&) { return -3L; });
  EXPECT_EQ(SwitchTo::SwitchTimeout(SwitchTo::DestinationTarget(1000123), &ts).syscall_errno(), 3);
}

TEST_CASE("two threads hand the CPU back and forth and see each other as source") {
  FakeKernel kernel;
  REQUIRE(SwitchTo::Available());
  std::atomic<int64_t> waiter_token{0};
  std::atomic<int> rounds_seen{0};
  const int kRounds = 50;
  std::thread waiter([&] {
    waiter_token = SwitchTo::GetDestinationTarget().AsToken();
    SwitchTo::SourceTarget from = SwitchTo::Wait();
    for (int i = 0; i < kRounds; ++i) {
      ++rounds_seen;
      from = SwitchTo::SwitchTimeout(SwitchTo::DestinationTarget(from.AsToken()), nullptr);
    }
  });
  while (waiter_token.load() == 0) std::this_thread::yield();
  const SwitchTo::DestinationTarget peer(waiter_token.load());
  const int64_t self = SwitchTo::GetDestinationTarget().AsToken();
  for (int i = 0; i < kRounds; ++i) {
    const SwitchTo::SourceTarget from =
        SwitchTo::SwitchUntil(peer, KernelTimeout::Never());
    EXPECT_EQ(from.AsToken(), peer.AsToken());
  }
  // The waiter's last switch back finds us; release it for good.
  EXPECT_EQ(SwitchTo::Resume(peer), 0);
  waiter.join();
  EXPECT_EQ(rounds_seen.load(), kRounds);
  EXPECT_GT(self, 0);
}

TEST_CASE("a resume reports the given source; the source target can be set") {
  FakeKernel kernel;
  REQUIRE(SwitchTo::Available());
  std::atomic<int64_t> token{0};
  std::atomic<int64_t> got{0};
  std::thread waiter([&] {
    token = SwitchTo::GetDestinationTarget().AsToken();
    got = SwitchTo::Wait().AsToken();
  });
  while (token.load() == 0) std::this_thread::yield();
  EXPECT_EQ(SwitchTo::ResumeEx(SwitchTo::DestinationTarget(token.load()),
                               SwitchTo::SourceTarget(31337)),
            0);
  waiter.join();
  EXPECT_EQ(got.load(), 31337);
  EXPECT(SwitchTo::Resume(SwitchTo::DestinationTarget(999)) == -ESRCH);
}

TEST_CASE("cross-process switching needs switchto 1.1 besides switching") {
  FakeKernel kernel;
  EXPECT(SwitchTo::CrossProcessAvailable());
  FakeKernel::Options no_gtid;
  no_gtid.versions[TS::TSYSCALL_GET_GTID] = -1;
  FakeKernel without_ids(no_gtid);
  EXPECT_FALSE(SwitchTo::Available());
  EXPECT_FALSE(SwitchTo::CrossProcessAvailable());
}

TEST_CASE("a switch-to group passes its id and the kernel's results") {
  FakeKernel kernel;
  EXPECT(SwitchToGroup::Available());
  std::unique_ptr<SwitchToGroup> group(SwitchToGroup::Create());
  REQUIRE(group != nullptr);
  EXPECT_EQ(group->id(), 7);
  kernel.SetHandler(TS::TSYSCALL_SWG_POLL, [](const FakeKernel::Call&) { return 1000999L; });
  kernel.SetHandler(TS::TSYSCALL_SWG_CURRENT_DESIGNATE,
                    [](const FakeKernel::Call&) { return -22L; });
  int out = 0;
  group->AddCurrent();
  EXPECT_EQ(group->PollForWaiter().AsToken(), 1000999);
  EXPECT(SwitchToGroup::CurrentDesignate().is_error());
  EXPECT_EQ(group->RequeueWaiter(SwitchTo::DestinationTarget(1000555)), 0);
  group->WaitAsDesignate(&out, nullptr);
  SwitchToGroup::BecomeDesignate(SwitchTo::DestinationTarget(1000555), &out);
  group->Leave();
  const std::vector<FakeKernel::Call> adds = kernel.calls(TS::TSYSCALL_SWG_ADD);
  REQUIRE_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].args[0], 7);
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_SWG_UNPOLL)[0].args[1], 1000555);
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_SWG_WAIT)[0].args[0], 7);
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_SWG_BECOME_DESIGNATE)[0].args[0], 1000555);
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_SWG_LEAVE).size(), 1u);
  EXPECT_EQ(group->Destroy(), 0);
  EXPECT_EQ(group->id(), -1);
  EXPECT_EQ(kernel.calls(TS::TSYSCALL_SWG_DELETE)[0].args[0], 7);
}

TEST_CASE("BlockingPoll retries while interrupted") {
  FakeKernel kernel;
  std::unique_ptr<SwitchToGroup> group(SwitchToGroup::Create());
  REQUIRE(group != nullptr);
  int interruptions = 2;
  kernel.SetHandler(TS::TSYSCALL_SWG_WAIT_FOR_POLL, [&](const FakeKernel::Call&) {
    return interruptions-- > 0 ? -4L : 0L;
  });
  EXPECT_EQ(group->BlockingPoll(SwitchTo::DestinationTarget(1000555), 3), 0);
  const std::vector<FakeKernel::Call> polls = kernel.calls(TS::TSYSCALL_SWG_WAIT_FOR_POLL);
  REQUIRE_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[2].args[0], 7);
  EXPECT_EQ(polls[2].args[1], 1000555);
  EXPECT_EQ(polls[2].args[2], 3);
  EXPECT_EQ(group->Destroy(), 0);
}

TEST_CASE("group failures: creation gives null, add and leave are fatal") {
  FakeKernel kernel;
  kernel.SetHandler(TS::TSYSCALL_SWG_CREATE, [](const FakeKernel::Call&) { return -12L; });
  EXPECT(SwitchToGroup::Create() == nullptr);
  kernel.SetHandler(TS::TSYSCALL_SWG_CREATE, [](const FakeKernel::Call&) { return 3L; });
  kernel.SetHandler(TS::TSYSCALL_SWG_ADD, [](const FakeKernel::Call&) { return -16L; });
  kernel.SetHandler(TS::TSYSCALL_SWG_LEAVE, [](const FakeKernel::Call&) { return -22L; });
  kernel.SetHandler(TS::TSYSCALL_SWG_DELETE, [](const FakeKernel::Call&) { return -16L; });
  std::unique_ptr<SwitchToGroup> group(SwitchToGroup::Create());
  REQUIRE(group != nullptr);
  EXPECT_DEATH(group->AddCurrent(), "swg_add: -16");
  EXPECT_DEATH(group->Leave(), "swg_leave: -22");
  // A failed Destroy keeps the id, and deleting the object is then fatal.
  EXPECT_EQ(group->Destroy(), -16);
  EXPECT_EQ(group->id(), 3);
  EXPECT_DEATH(group.reset(), "Check swg_id_ == -1 failed: Destroy() must be called first");
  kernel.SetHandler(TS::TSYSCALL_SWG_DELETE, [](const FakeKernel::Call&) { return 0L; });
  EXPECT_EQ(group->Destroy(), 0);
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
