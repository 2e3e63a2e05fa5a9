#include "corevane/api/base/tear.h"

#include <signal.h>
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/percpu.h"
#include "corevane/api/base/tavrel_threadid.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "corevane/api/base/zozidoroz.h"
#include "testing/death.h"
#include "testing/fresh_process.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef TavrelSyscalls TS;

// Whether the calling thread has every blockable signal blocked.
bool AllSignalsBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGINT) && sigismember(&mask, SIGTERM) &&
         sigismember(&mask, SIGUSR1) && sigismember(&mask, SIGRTMIN);
}

// The version of the tear call is checked once per process: cases that
// tear run in a child of a process that never tore.
TEST_CASE("on this machine's kernel there is no tear call") {
  TS::ClearInit();
  EXPECT_FALSE(Tear::Available());
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    int word = 0;
    const int torn = Tear::TearCurrent(&word, 1);
    const bool blocked = AllSignalsBlocked();
    printf("%d %d %d", torn, blocked, Tear::UntearThread(SwitchTo::DestinationTarget(5)));
  });
  EXPECT_EQ(r.out, "-38 0 -38");
  TS::ClearInit();
}

TEST_CASE("a torn thread waits until another thread untears it") {
  FakeKernel kernel;
  EXPECT(Tear::Available());
  const ::testing::ChildResult r = ::testing::RunInChild([&] {
    std::atomic<int64_t> token{0};
    int word = 0;
    int result = -1;
    std::thread torn([&] {
      token = TavrelThreadID::CurrentGTID().GetToken();
      result = Tear::TearCurrent(&word, 3);
    });
    while (kernel.calls(TS::TSYSCALL_TEAR).empty()) sched_yield();
    const int untear = Tear::UntearThread(SwitchTo::DestinationTarget(token.load()));
    torn.join();
    const FakeKernel::Call tear = kernel.calls(TS::TSYSCALL_TEAR)[0];
    printf("%d %d %d %d", untear, result, tear.args[0] == reinterpret_cast<long>(&word),
           static_cast<int>(tear.args[1]));
  });
  EXPECT_EQ(r.out, "0 0 1 3");
}

TEST_CASE("while torn no signal is delivered and the channel page is released") {
  FakeKernel kernel;
  kernel.WriteFile("/proc/zozidoroz",
                   "Version: 6\nContents: Offset Size Access Name\n0 8 r- SLEEP_COUNT\n");
  kernel.WriteFile("/dev/zozidoroz", std::string(4096, '\0'));
  kernel.SetHandler(TS::TSYSCALL_TEAR, [](const FakeKernel::Call&) {
    return AllSignalsBlocked() && !Zozidoroz::ThreadHasValidHandle() ? 0L : -22L;
  });
  const ::testing::ChildResult r = ::testing::RunInChild([] {
    Zozidoroz::GetField(Zozidoroz::SLEEP_COUNT).Read();
    const bool mapped = Zozidoroz::ThreadHasValidHandle();
    int word = 0;
    const int result = Tear::TearCurrent(&word, 0);
    printf("%d %d %d %d", mapped, result, AllSignalsBlocked(),
           Zozidoroz::ThreadHasValidHandle());
  });
  EXPECT_EQ(r.out, "1 0 0 0");
  Zozidoroz::Uninitialize(true);
}

TEST_CASE("before tear 0.1 the restartable-sequence registration is dropped around the call") {
  // The per-CPU mode is chosen once per process.
  if (!::testing::RunningInFreshProcess(
          "before tear 0.1 the restartable-sequence registration is dropped around the call")) {
    return;
  }
  struct Case {
    int32_t version;
    const char* calls;  // rseq word registrations (R<0 or 1 for a word>) and the tear (T)
  };
  const Case cases[] = {{0, "R0 T R1 "}, {1, "T "}};
  for (const Case& c : cases) {
    CAPTURE(c.version);
    FakeKernel::Options options;
    options.versions[TS::TSYSCALL_TEAR] = c.version;
    FakeKernel kernel(options);
    kernel.SetHandler(TS::TSYSCALL_TEAR, [](const FakeKernel::Call&) { return 0L; });
    const ::testing::ChildResult r = ::testing::RunInChild([&] {
      if (!::base::subtle::percpu::IsFast()) printf("slow ");
      kernel.ClearCalls();
      int word = 0;
      Tear::TearCurrent(&word, 0);
      for (const FakeKernel::Call& call : kernel.calls()) {
        if (call.index == TS::TSYSCALL_RSEQ && call.args[0] == 0) {
          printf("R%d ", call.args[1] != 0);
        } else if (call.index == TS::TSYSCALL_TEAR) {
          printf("T ");
        }
      }
      printf("%d", ::base::subtle::percpu::IsFast());
    });
    EXPECT_EQ(r.out, std::string(c.calls) + "1");
  }
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane
